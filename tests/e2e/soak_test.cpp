// The faults the editor must come through, one after the other, then a soak: random
// changes in the window and on the device for a while. Afterwards the editor is
// initialized, what it holds equals what the device stores, a change made in the
// window still reaches the device, and (under AddressSanitizer) nothing leaks.
//
// Short in CI. By hand, scripts/soak runs it long under AddressSanitizer:
//   MIREL_SOAK_CYCLES    rounds of every fault (default 1)
//   MIREL_SOAK_MINUTES   minutes of random changes after the faults (default: 15 s)
//   MIREL_SOAK_SEED      the random changes' seed (default 1); printed on failure
// The resident memory is sampled every minute of the soak and printed.

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/window_rig.h"
#include "models/midi/identity.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "sim/device/settings.h"
#include "ui/shared/dialog/app_message_dialog_container.h"

namespace e2e {
namespace {

using Id = ui::SettingsRowId;
using parameter::ParameterType;

int fromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// The process's resident memory in kB (VmRSS).
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

class FaultsAndSoak : public EditorWindowAndDevice {
 protected:
  providers::DeviceInitializationService& initialization() {
    return editor_->services().get<providers::DeviceInitializationService>();
  }
  bool initialized() { return initialization().isInitialized().value(); }

  // The user answers whatever message the editor shows (its first button), as the
  // run goes on after each fault.
  void dismissDialogs() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::sendPostedEvents();
      auto* message = dynamic_cast<ui::AppMessageDialogContainer*>(window().dialogs()->top());
      if (message == nullptr || message->actionButtons().empty()) return;
      std::cout << "[soak] the user answers a message of the editor" << std::endl;
      click(*message->actionButtons().front());
      eventually([] { return false; }, 50);
    }
  }

  // Waits until the editor has noticed the device going (or gave it up).
  void expectGone(const std::string& fault) {
    EXPECT_TRUE(eventually([&] { return !initialized(); }, kShownWithinMs)) << fault << ": the editor did not notice";
  }
  // Waits until the editor has the device initialized again; a device that fell silent
  // in the middle of its initialization is given up, so the user plugs it in again.
  void expectBack(const std::string& fault) {
    if (eventually([&] { return initialized(); }, kInitializedWithinMs)) {
      dismissDialogs();
      return;
    }
    std::cout << "[soak] " << fault << ": not initialized, the user plugs the device in again" << std::endl;
    dismissDialogs();
    sim("unplug");
    eventually([] { return false; }, 1500);
    sim("replug");
    EXPECT_TRUE(eventually([&] { return initialized(); }, kInitializedWithinMs)) << fault << ": not initialized again";
    dismissDialogs();
  }

  void sim(const std::string& command) { ASSERT_TRUE(sim_->write(command + "\n")) << command; }
  void pause(int ms) { eventually([] { return false; }, ms); }

  // --- the faults ------------------------------------------------------------------
 public:

  void unplugAndReplug() {
    sim("unplug");
    expectGone("unplug");
    pause(1500);
    sim("replug");
    expectBack("replug");
  }

  void sleepAndWake() {
    ASSERT_TRUE(bus_->emitPrepareForSleep(true));
    expectGone("sleep");
    pause(500);
    ASSERT_TRUE(bus_->emitPrepareForSleep(false));
    expectBack("wake");
  }

  // The device stops answering while it is being initialized, and answers again later.
  void silentDuringInitialization() {
    sim("unplug");
    expectGone("unplug before the silence");
    pause(1200);
    sim("replug");
    sim("+150 fault silent on");
    sim("+4000 fault silent off");
    pause(4500);
    expectBack("silent during initialization");
  }

  // Stray bytes before every message from the device while the user changes settings.
  void garbage() {
    sim("fault garbage bytes");
    for (int i = 0; i < 6; ++i) randomChange();
    sim("fault garbage sysex");
    for (int i = 0; i < 6; ++i) randomChange();
    sim("fault garbage none");
    pause(1000);
    EXPECT_TRUE(initialized()) << "stray bytes ended the link";
    expectBack("garbage");
  }

  // A second device appears; the editor stays with the first, takes the second when
  // the first goes, and the first again when the second goes.
  void twoDevices() {
    test_support::ChildProcess::Options options;
    options.outputFile = folder_ + "/second.out";
    options.inputPipe = true;
    options.deathSignal = SIGKILL;
    auto second = test_support::ChildProcess::start(
        {MIREL_SIM_PATH, "--midi", "jack", "--client-name", "Mirel second"}, options);
    ASSERT_TRUE(second.has_value());
    pause(2500);
    EXPECT_TRUE(initialized()) << "a second device ended the first one's link";
    sim("unplug");
    expectGone("the first device unplugged");
    expectBack("the second device");
    sim("replug");
    second->write("quit\n");
    EXPECT_TRUE(second->waitForExit(std::chrono::seconds(10)));
    expectBack("the first device again");
  }

  // The JACK server goes and comes back under the running editor; the device's
  // program starts anew with it.
  void jackServerRestarts() {
    const std::string name = server_->name();
    sim("quit");
    ASSERT_TRUE(sim_->waitForExit(std::chrono::seconds(10)));
    sim_.reset();
    server_.reset();
    expectGone("the JACK server stopped");
    server_ = jack_test::JackServer::start({.name = name});
    ASSERT_TRUE(server_->running()) << server_->error();
    startSim();
    expectBack("the JACK server restarted");
  }

  // --- random changes ------------------------------------------------------------------
 protected:

  // One change: in the window (a selector, a switch, a drop-down) or on the device (any
  // stored setting that neither restarts the ports nor turns on file transfer mode).
  void randomChange() {
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(random_)) {
      case 0: {
        ui::AppImageToggleButton& battery =
            *dynamic_cast<ui::SettingsRowToggleButton&>(*settings().row(Id::batteryType)).toggle();
        const int zones = static_cast<int>(battery.images().size());
        const int zone = battery.width() / std::max(1, zones);
        const int pick = std::uniform_int_distribution<int>(0, std::max(0, zones - 1))(random_);
        click(battery, QPoint(zone * pick + zone / 2, battery.height() / 2));
        break;
      }
      case 1:
        click(*dynamic_cast<ui::SettingsRowSwitch&>(*settings().row(Id::mixerControlViaMidi)).appSwitch());
        break;
      case 2:
        choose(*dynamic_cast<ui::SettingsRowSelect<int>&>(*settings().row(Id::midiChannel)).dropdown(),
               std::uniform_int_distribution<int>(0, 15)(random_));
        break;
      default: {
        std::vector<sim::SettingInfo> settable;
        for (const sim::SettingInfo& info : sim::allSettings()) {
          if (!info.stored || !sim::findSetting(info.type, midi::DeviceType::mirel)) continue;
          if (info.type == ParameterType::sdCardReaderMode || info.type == ParameterType::usbAudioIFMode) continue;
          settable.push_back(info);
        }
        const auto& info = settable[std::uniform_int_distribution<std::size_t>(0, settable.size() - 1)(random_)];
        std::string command = "set " + std::string(info.type.name());
        if (info.channels > 0) command += " " + std::to_string(std::uniform_int_distribution<int>(0, info.channels - 1)(random_));
        command += " " + std::to_string(std::uniform_int_distribution<int>(info.min, info.max)(random_));
        sim(command);
        break;
      }
    }
    dismissDialogs();
    pause(std::uniform_int_distribution<int>(20, 400)(random_));
  }

  // --- the end ---------------------------------------------------------------------

  // What the editor holds, as the simulator lists what it stores ("name [channel]
  // value"): the settings, the effect parameters, the aux send points, the MIDI CC map.
  std::set<std::string> editorLines() {
    auto& services = editor_->services();
    const auto& parameters = services.get<providers::ParameterService>();
    std::set<std::string> lines;
    for (const sim::SettingInfo& info : sim::allSettings()) {
      if (!info.stored || !sim::findSetting(info.type, midi::DeviceType::mirel)) continue;
      const std::string name(info.type.name());
      if (info.channels == 0) lines.insert(name + " " + std::to_string(parameters.value(info.type)));
      for (int ch = 0; ch < info.channels; ++ch)
        lines.insert(name + " " + std::to_string(ch) + " " + std::to_string(parameters.value(info.type, ch)));
    }
    const auto efx = services.get<providers::EfxParamService>().data().value();
    for (std::size_t i = 0; i < efx.size(); ++i) lines.insert("efxParam " + std::to_string(i) + " " + std::to_string(efx[i]));
    const auto aux = services.get<providers::AuxPrePostService>().data().value();
    for (std::size_t bus = 0; bus < aux.size(); ++bus) {
      for (std::size_t ch = 0; ch < aux[bus].size(); ++ch)
        lines.insert("auxPrePost " + std::to_string(bus) + " " + std::to_string(ch) + " " +
                     (aux[bus][ch].code() == 1 ? "post" : "pre"));
    }
    const auto cc = services.get<providers::MidiCCMappingService>().data().value();
    for (std::size_t i = 0; i < cc.size(); ++i) lines.insert("midiCCNumber " + std::to_string(i) + " " + std::to_string(cc[i]));
    return lines;
  }

  // The simulator's stored lines of the same kinds (the pads' notes and files are
  // compared by the window tests and the episodes).
  std::set<std::string> deviceLines() {
    std::set<std::string> lines;
    const auto listed = reply("settings", kEndOfSettings);
    if (!listed) return lines;
    for (const std::string& line : *listed) {
      if (line == "end of settings" || line.rfind("soundPadMidiNote", 0) == 0 ||
          line.rfind("soundPadAssignFileName", 0) == 0)
        continue;
      lines.insert(line);
    }
    return lines;
  }

  std::mt19937 random_{static_cast<std::mt19937::result_type>(fromEnvironment("MIREL_SOAK_SEED", 1))};
};

TEST_F(FaultsAndSoak, TheEditorComesThroughEveryFaultAndASoakWithTheDevicesSettings) {
  const int cycles = fromEnvironment("MIREL_SOAK_CYCLES", 1);
  const int minutes = fromEnvironment("MIREL_SOAK_MINUTES", 0);
  SCOPED_TRACE("MIREL_SOAK_SEED=" + std::to_string(fromEnvironment("MIREL_SOAK_SEED", 1)));

  const struct {
    const char* name;
    void (FaultsAndSoak::*run)();
  } faults[] = {{"unplug and replug", &FaultsAndSoak::unplugAndReplug},
                {"sleep and wake", &FaultsAndSoak::sleepAndWake},
                {"silent during initialization", &FaultsAndSoak::silentDuringInitialization},
                {"garbage", &FaultsAndSoak::garbage},
                {"two devices", &FaultsAndSoak::twoDevices},
                {"JACK server restarts", &FaultsAndSoak::jackServerRestarts}};
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(fault.name) + ", cycle " + std::to_string(cycle));
      (this->*fault.run)();
      ASSERT_FALSE(HasFatalFailure());
      randomChange();
    }
    std::cout << "[soak] cycle " << cycle << " of " << cycles << " done" << std::endl;
  }

  // The soak: random changes for a while, the memory sampled every minute.
  std::vector<long> rssKb{residentKb()};
  QElapsedTimer soaked;
  soaked.start();
  const qint64 soakMs = minutes > 0 ? qint64(minutes) * 60'000 : 15'000;
  qint64 nextSample = 60'000;
  while (soaked.elapsed() < soakMs) {
    randomChange();
    ASSERT_FALSE(HasFatalFailure());
    if (soaked.elapsed() >= nextSample) {
      rssKb.push_back(residentKb());
      std::cout << "[soak] minute " << nextSample / 60'000 << ": RSS " << rssKb.back() << " kB" << std::endl;
      nextSample += 60'000;
    }
  }
  rssKb.push_back(residentKb());
  std::cout << "[soak] RSS samples (kB):";
  for (long kb : rssKb) std::cout << " " << kb;
  std::cout << std::endl;

  // Quiet, then the checks.
  pause(3000);
  dismissDialogs();
  ASSERT_TRUE(eventually([&] { return initialized(); }, kInitializedWithinMs)) << "not initialized at the end";
  std::set<std::string> device;
  std::set<std::string> editor;
  eventually(
      [&] {
        device = deviceLines();
        editor = editorLines();
        return device == editor;
      },
      kShownWithinMs);
  std::vector<std::string> onlyDevice, onlyEditor;
  std::set_difference(device.begin(), device.end(), editor.begin(), editor.end(), std::back_inserter(onlyDevice));
  std::set_difference(editor.begin(), editor.end(), device.begin(), device.end(), std::back_inserter(onlyEditor));
  EXPECT_FALSE(device.empty()) << "mirel-sim did not list its settings";
  EXPECT_EQ(onlyDevice, std::vector<std::string>{}) << "the device stores, the editor shows otherwise";
  EXPECT_EQ(onlyEditor, std::vector<std::string>{});

  // A change made in the window still reaches the device.
  const bool channelFive = device.count("midiChannel 5") > 0;
  choose(*dynamic_cast<ui::SettingsRowSelect<int>&>(*settings().row(Id::midiChannel)).dropdown(), channelFive ? 6 : 5);
  EXPECT_TRUE(simShows("settings", kEndOfSettings, channelFive ? "midiChannel 6" : "midiChannel 5"));
  if (rssKb.size() >= 4) {
    // After the first minute's growth (caches, fonts), memory stays where it is.
    EXPECT_LE(rssKb.back(), rssKb[1] + rssKb[1] / 2) << "resident memory grew during the soak";
  }
}

}  // namespace
}  // namespace e2e
