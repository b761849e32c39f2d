// The editor's services as the program runs them: the MIDI and sleep/wake plug-ins
// loaded from the build, the Qt event loop, and mirel-sim on a private JACK server.
// Real time is waited for here, always with a bound. mirel-sim's state is read back
// with its "settings" command.
#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/log.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "models/parameter/parameter_type.h"
#include "models/parameter/respondence.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/device_keep_alive_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/midi/midi_message_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/device/sound_pad_state_service.h"
#include "providers/graph/service_graph.h"
#include "providers/snapshot/snapshot_service.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace providers {
namespace {

using namespace std::chrono_literals;

class ServiceGraphOnJack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = jack_test::JackServer::start();
    ASSERT_TRUE(server_ && server_->running());
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // A client name of our own, with "Mirel" in it, so the editor finds it.
    const std::string name = "MirelSim" + std::to_string(::getpid());
    simOutput_ = (std::filesystem::temp_directory_path() / (name + ".out")).string();
    test_support::ChildProcess::Options options;
    options.outputFile = simOutput_;
    options.inputPipe = true;
    sim_ = test_support::ChildProcess::start({MIREL_SIM_PATH, "--client-name", name}, options);
    ASSERT_TRUE(sim_);
    ASSERT_TRUE(jack_test::JackServer::waitUntil([&] { return simReady(); }, 10s)) << "mirel-sim did not start";

    ASSERT_EQ(plugins_.loadAll(channels::editorPlugins()), 2u);
    registerServiceGraph(services_, Platform{midi_, sleepWake_, std::make_shared<BuildPackageInfo>(), clock_});
    // The device's state services before the initialization, as the screens make them,
    // so that they see its first dump.
    services_.get<AuxPrePostService>();
    services_.get<EfxParamService>();
    services_.get<MidiCCMappingService>();
    services_.get<RecorderModeService>();
    services_.get<SoundPadMidiNoteService>();
    services_.get<SoundPadStateService>();
    init_ = &services_.get<DeviceInitializationService>();
    services_.get<DeviceErrorService>();
    services_.get<DeviceKeepAliveService>();
    services_.get<FileTransferModeService>();
  }

  bool simReady() const {
    std::ifstream in(simOutput_);
    for (std::string line; std::getline(in, line);)
      if (line.find(" on JACK") != std::string::npos) return true;
    return false;
  }

  // Runs the Qt loop until `done`, at most `limit`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  bool initialized() const { return init_->isInitialized().value(); }

  // What the editor logged and what mirel-sim printed, for a failure's message.
  std::string diagnostics() const {
    std::string text = "\n--- the editor's log:\n";
    for (const auto& line : log_.lines()) text += line + "\n";
    return text + "--- mirel-sim:\n" + simOutputFrom(0);
  }

  // What mirel-sim has written since `offset` bytes.
  std::string simOutputFrom(std::streamoff offset) const {
    std::ifstream in(simOutput_, std::ios::binary);
    in.seekg(offset);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The values mirel-sim stores, one line each as its "settings" command prints them
  // ("auxPrePost 1 3 post"); empty when it did not answer.
  std::set<std::string> simSettings() {
    const auto offset = static_cast<std::streamoff>(std::filesystem::file_size(simOutput_));
    constexpr std::string_view kEnd = "end of settings\n";
    std::string reply;
    if (!sim_->write("settings\n") ||
        !runUntil([&] { return (reply = simOutputFrom(offset)).find(kEnd) != std::string::npos; }, 10s)) {
      ADD_FAILURE() << "mirel-sim did not answer \"settings\"";
      return {};
    }
    reply.erase(reply.find(kEnd));
    // Other output may come between (its messages, an earlier command's "ok"): only
    // lines that start with a setting's name count.
    const auto types = parameter::ParameterType::values();
    std::set<std::string> lines;
    std::istringstream text(reply);
    for (std::string line; std::getline(text, line);) {
      const std::string first = line.substr(0, line.find(' '));
      if (std::any_of(types.begin(), types.end(), [&](auto type) { return type.name() == first; })) lines.insert(line);
    }
    return lines;
  }

  static inline std::unique_ptr<jack_test::JackServer> server_;
  int argc_ = 1;
  char arg0_[16] = "providers_jack";
  char* argv_[2] = {arg0_, nullptr};
  QCoreApplication application_{argc_, argv_};
  qt_loop::QtScheduler scheduler_{&application_};
  core::ScopedScheduler installed_{scheduler_};
  core::LogCapture log_;
  std::string simOutput_;
  std::optional<test_support::ChildProcess> sim_;
  channels::Messenger messenger_;
  channels::PluginLoader plugins_{messenger_.plugins(), std::filesystem::path(MIREL_PLUGIN_DIR)};
  midi_connection::PlatformChannelMidiConnection midi_{messenger_.app()};
  sleep_wake_manager::MethodChannelSleepWakeManager sleepWake_{messenger_.app()};
  SystemLocalClock clock_;
  core::ServiceContainer services_;
  DeviceInitializationService* init_ = nullptr;
};

TEST_F(ServiceGraphOnJack, InitializesReinitializesAfterReplugAndAfterAKeepAliveSilence) {
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized";
  EXPECT_EQ(init_->deviceVersion().value(), "1.11");
  EXPECT_TRUE(log_.contains("DeviceKeepAliveService: isEnabled = true"));

  // The USB cable, out until the editor has seen the ports go.
  ASSERT_TRUE(sim_->write("unplug\n"));
  ASSERT_TRUE(runUntil([&] { return !initialized() && log_.contains("msgObjectRemoved"); }, 10s))
      << "the unplug went unnoticed" << diagnostics();
  ASSERT_TRUE(sim_->write("replug\n"));
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized after the replug" << diagnostics();

  // A device that stops answering: six keep-alive attempts, then a new initialization.
  log_.clear();
  ASSERT_TRUE(sim_->write("fault silent on\n"));
  ASSERT_TRUE(runUntil([&] { return log_.contains("Device keep alive message is timeout. Try to reinitialize."); }, 15s));
  ASSERT_TRUE(sim_->write("fault off\n"));
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized after the silence" << diagnostics();
}

// An edit the user makes through a service, and what it changes on the device.
struct Edit {
  std::string name;
  // The device acknowledges each of the edit's `messages` with this type.
  parameter::ParameterType acknowledged;
  int messages;
  // The lines of mirel-sim's "settings" that are new afterwards.
  std::vector<std::string> onDevice;
  // Makes the edit; yields true when the device acknowledged it, or, for an edit that
  // is sent without waiting, once it is handed over.
  std::function<core::Stream<bool>(core::ServiceContainer&)> make;
};

// A change made on the device's own controls, and the service stream that shows it.
struct DeviceChange {
  std::string command;  // to mirel-sim
  // Whether the service shows the change, at every value of its stream.
  std::function<core::Stream<bool>(core::ServiceContainer&)> shown;
};

core::Stream<bool> handedOver(const core::Stream<core::Unit>& send) {
  return send.map([](core::Unit) { return true; });
}

TEST_F(ServiceGraphOnJack, EditsReachTheDeviceAndTheDevicesChangesReachTheServices) {
  using parameter::ChannelSetting;
  using parameter::CommonSetting;
  using parameter::ParameterType;
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized";

  std::vector<ParameterType> acknowledgements;
  const auto listening = services_.get<MidiMessageService>().onReceived().listen([&](const midi::Message& m) {
    if (const auto respondence = parameter::parseRespondence(m))
      acknowledgements.push_back(respondence->parameterType());
  });
  const auto padFiles = services_.get<SoundPadFileNameService>().fileNames().value();
  ASSERT_TRUE(padFiles.contains(0) && padFiles.at(0).size() == 3) << "pad 0's files were not read";
  const midi::FileName snare = padFiles.at(0)[2];
  ASSERT_EQ(snare.name(), "Snare.wav");

  const std::vector<Edit> edits{
      {"battery type, waiting for the answer", ParameterType::batteryType, 1, {"batteryType 2"},
       [](core::ServiceContainer& s) {
         return s.get<ParameterService>().sendCommonSettingReq(CommonSetting::batteryType, 2);
       }},
      {"MIDI channel, sent without waiting", ParameterType::midiChannel, 1, {"midiChannel 9"},
       [](core::ServiceContainer& s) {
         return handedOver(s.get<ParameterService>().updateCommonSetting(CommonSetting::midiChannel, 9));
       }},
      {"pad 3's level", ParameterType::soundPadLevel, 1, {"soundPadLevel 3 10"},
       [](core::ServiceContainer& s) {
         return handedOver(s.get<ParameterService>().updateChannelSetting(ChannelSetting::soundPadLevel, 3, 10));
       }},
      {"aux bus 1, channel 3 after the fader", ParameterType::auxPrePost, 1, {"auxPrePost 1 3 post"},
       [](core::ServiceContainer& s) {
         return handedOver(s.get<AuxPrePostService>().update(1, 3, AuxPrePostState::post));
       }},
      {"delay time", ParameterType::efxParam, 1, {"efxParam 6 1000"},
       [](core::ServiceContainer& s) { return handedOver(s.get<EfxParamService>().update(6, 1000)); }},
      // CC 5 belongs to position 4 at the factory: it moves.
      {"MIDI CC 5 for the first parameter", ParameterType::midiCCNumber, 1, {"midiCCNumber 0 5", "midiCCNumber 4 0"},
       [](core::ServiceContainer& s) { return handedOver(s.get<MidiCCMappingService>().update(5, 0)); }},
      {"recorder mode", ParameterType::recorderMode, 1, {"recorderMode 1"},
       [](core::ServiceContainer& s) { return s.get<RecorderModeService>().send(1); }},
      // Note 36 is pad 0's at the factory: all four pads' notes go out.
      {"pad 1's MIDI note", ParameterType::soundPadMidiNote, 4, {"soundPadMidiNote 0 none", "soundPadMidiNote 1 36"},
       [](core::ServiceContainer& s) {
         s.get<SoundPadMidiNoteService>().update(1, 36);
         return core::just(true);
       }},
      {"pad 0's file", ParameterType::soundPadAssignFileName, 1, {"soundPadAssignFileName 0 2"},
       [snare](core::ServiceContainer& s) { return s.get<SoundPadAssignService>().assignFileName(0, snare); }},
  };

  const std::set<std::string> before = simSettings();
  ASSERT_FALSE(before.empty());
  std::set<std::string> expected;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    acknowledgements.clear();
    std::optional<bool> answer;
    const auto editing = edit.make(services_).listen([&](bool value) { answer = value; },
                                                     [&](const core::Error& e) { ADD_FAILURE() << e.message; });
    const auto count = [&](ParameterType type) {
      return std::count(acknowledgements.begin(), acknowledgements.end(), type);
    };
    const auto answered = [&] {
      return (answer && count(edit.acknowledged) >= edit.messages) || count(ParameterType::errorRes) > 0;
    };
    EXPECT_TRUE(runUntil(answered, 10s)) << "no acknowledgement";
    EXPECT_EQ(answer, true);
    EXPECT_EQ(count(ParameterType::errorRes), 0) << "the device refused it";
    expected.insert(edit.onDevice.begin(), edit.onDevice.end());
  }

  // Every edit on the device, and nothing else changed there.
  const std::set<std::string> after = simSettings();
  std::vector<std::string> changed;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(changed));
  EXPECT_THAT(changed, ::testing::ElementsAreArray(expected));

  const auto efx = [](int position, int value) {
    return [=](core::ServiceContainer& s) {
      return s.get<EfxParamService>().data().map(
          [=](const EfxParams& params) { return params[static_cast<std::size_t>(position)] == value; });
    };
  };
  const auto aux = [](std::size_t bus, std::size_t channel, AuxPrePostState state) {
    return [=](core::ServiceContainer& s) {
      return s.get<AuxPrePostService>().data().map([=](const AuxPrePostTable& table) {
        return table.size() > bus && table[bus].size() > channel && table[bus][channel] == state;
      });
    };
  };
  const auto pad0 = [](SoundPadState state) {
    return [=](core::ServiceContainer& s) {
      return s.get<SoundPadStateService>().data().map(
          [=](const SoundPadStateTable& table) { return table.contains(0) && table.at(0) == state; });
    };
  };
  const std::vector<DeviceChange> changes{
      {"set autoPowerOff 0",
       [](core::ServiceContainer& s) {
         return s.get<ParameterService>().getCommonSetting(CommonSetting::autoPowerOff).map([](int v) {
           return v == 0;
         });
       }},
      {"set playMode 0 1",
       [](core::ServiceContainer& s) {
         return s.get<ParameterService>().getChannelSetting(ChannelSetting::soundPadPlayMode, 0).map([](int v) {
           return v == 1;
         });
       }},
      {"set recorderMode 0",
       [](core::ServiceContainer& s) {
         return s.get<RecorderModeService>().recorderMode().map([](int v) { return v == 0; });
       }},
      {"set auxPrePost 0 5 post", aux(0, 5, AuxPrePostState::post)},
      {"set auxPrePost 2 0 pre change", aux(2, 0, AuxPrePostState::pre)},
      {"set efxParam 0 12", efx(0, 12)},
      {"set efxParam 7 88 change", efx(7, 88)},
      {"set soundPadMidiNote 3 70",
       [](core::ServiceContainer& s) {
         return s.get<SoundPadMidiNoteService>().data().map(
             [](const SoundPadMidiNoteTable& notes) { return notes.contains(3) && notes.at(3) == 70; });
       }},
      {"set soundPadAssignFileName 0 0",
       [](core::ServiceContainer& s) {
         return s.get<SoundPadFileNameService>().assignFileNames().map([](const AssignFileNameTable& files) {
           return files.contains(0) && files.at(0).name() == "Café Crème.wav";
         });
       }},
      // Pad 0 loops since the second change: it plays until it is released.
      {"press 0", pad0(SoundPadState::play)},
      {"release 0", pad0(SoundPadState::stop)},
  };
  for (const DeviceChange& change : changes) {
    SCOPED_TRACE(change.command);
    std::optional<bool> shown;
    const auto watching = change.shown(services_).listen([&](bool value) { shown = value; });
    ASSERT_TRUE(runUntil([&] { return shown.has_value(); }, 5s)) << "the stream gave no current value";
    EXPECT_FALSE(*shown) << "shown before the device changed it";
    ASSERT_TRUE(sim_->write(change.command + "\n"));
    EXPECT_TRUE(runUntil([&] { return shown == true; }, 10s)) << "the service did not follow the device";
  }
  for (const auto& line : log_.lines()) EXPECT_NE(line.rfind("Unhandled stream error", 0), 0u) << line;
}

// Backup, every value changed on the device's own controls, restore: the device holds
// what it held, and only what differed was sent, each change acknowledged.
TEST_F(ServiceGraphOnJack, ARestoreBringsBackEveryValueTheDeviceHeldAtTheBackup) {
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized";
  auto& snapshots = services_.get<SnapshotService>();
  const auto await = [&](auto stream) {
    std::optional<typename decltype(stream)::value_type> value;
    const auto listening = stream.listen([&](const auto& v) { value = v; },
                                         [&](const core::Error& e) { ADD_FAILURE() << e.message; });
    EXPECT_TRUE(runUntil([&] { return value.has_value(); }, 20s)) << "no answer" << diagnostics();
    return value;
  };
  const std::set<std::string> before = simSettings();
  ASSERT_FALSE(before.empty());
  const auto saved = await(snapshots.capture());
  ASSERT_TRUE(saved && saved->snapshot) << (saved && saved->error ? *saved->error : "");

  std::string commands =
      "set batteryType 2\nset autoPowerOff 0\nset mixerControlViaMidi 0\nset recorderMode 1\n"
      "set midiOutMode 1\nset midiChannel 5\nset midiCCNumber 0 0\nset midiCCNumber 1 119\n"
      "set soundPadAssignFileName 0 2\nset soundPadAssignFileName 1 none\n";
  for (int pad = 0; pad < 4; ++pad) {
    const std::string p = std::to_string(pad);
    commands += "set soundPadPlayMode " + p + " 2\nset soundPadLevel " + p + " 10\nset soundPadMidiNote " + p + " " +
                std::to_string(100 + pad) + "\n";
  }
  for (int position = 0; position < 10; ++position) {
    const int value = position == 6 || position == 8 ? 777 : position % 2 ? 9 : 7;
    commands += "set efxParam " + std::to_string(position) + " " + std::to_string(value) + "\n";
  }
  for (int bus = 0; bus < 3; ++bus) {
    for (int ch = 0; ch < 6; ++ch) {
      commands += "set auxPrePost " + std::to_string(bus) + " " + std::to_string(ch) + (bus < 2 ? " post\n" : " pre\n");
    }
  }
  ASSERT_TRUE(sim_->write(commands));
  const std::set<std::string> changed = simSettings();
  std::vector<std::string> same;
  std::set_intersection(changed.begin(), changed.end(), before.begin(), before.end(), std::back_inserter(same));
  // Only what the commands left alone is as it was: most MIDI CC positions, file
  // transfer mode (no part of a snapshot), and pads 2 and 3's files.
  const std::vector<std::string> untouched{"midiCCNumber ", "sdCardReaderMode ", "soundPadAssignFileName 2 ",
                                           "soundPadAssignFileName 3 "};
  for (const auto& line : same) {
    EXPECT_TRUE(std::any_of(untouched.begin(), untouched.end(), [&](const std::string& p) { return line.rfind(p, 0) == 0; }))
        << line;
  }

  // The device reports each change on its own; on a loaded machine the last reports
  // may still be on their way when the simulator has answered: plan again until the
  // editor has heard them all.
  constexpr std::size_t kChanged = 6u + 4u * 3u + 1u + 10u + 18u + 2u;
  auto plan = await(snapshots.plan(*saved->snapshot));
  for (int again = 0; again < 50 && plan && plan->plan && plan->plan->steps.size() < kChanged; ++again) {
    runUntil([] { return false; }, 100ms);
    plan = await(snapshots.plan(*saved->snapshot));
  }
  ASSERT_TRUE(plan && plan->plan) << (plan && plan->error ? *plan->error : "");
  EXPECT_TRUE(plan->plan->skipped.empty());
  const std::size_t total = plan->plan->steps.size();
  EXPECT_GE(total, kChanged);

  std::optional<RestoreProgress> last;
  int progressed = 0;
  const auto restoring = snapshots.restore(*plan->plan).listen(
      [&](const RestoreProgress& p) {
        ++progressed;
        last = p;
      },
      [&](const core::Error& e) { ADD_FAILURE() << e.message; });
  ASSERT_TRUE(runUntil([&] { return last && last->finished; }, 60s)) << "the restore did not end" << diagnostics();
  EXPECT_EQ(*last, (RestoreProgress{static_cast<int>(total), static_cast<int>(total), true, std::nullopt}));
  EXPECT_EQ(progressed, static_cast<int>(total) + 1);
  EXPECT_EQ(simSettings(), before);
}

}  // namespace
}  // namespace providers
