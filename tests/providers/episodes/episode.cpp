#include "episode.h"

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <type_traits>

#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/device_keep_alive_service.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/device/sound_pad_state_service.h"
#include "sim/device/settings.h"
#include "support/graph/service_rig.h"

namespace episodes {

namespace {

using namespace providers;
using parameter::ParameterType;
using sleep_wake_manager::SleepWakeNotification;
using Key = std::pair<int, int>;  // parameter code, channel or −1

constexpr long kEpisodeMs = 60'000;
constexpr long kQuietMs = 20'000;
constexpr long kKeepAliveWindowMs = 2000;  // at the end: a keep-alive every 500 ms or so
constexpr const char* kResamplingAnswer = "resampling answer";

class Run {
 public:
  explicit Run(std::uint32_t seed) : random_(seed) {
    sim::DeviceConfig config;
    config.model = chance(2) ? midi::DeviceType::mirelMax : midi::DeviceType::mirel;
    test_support::FakeDeviceOptions options;
    options.config = config;
    rig_.midi.addDevice(options);
    model_ = config.model;
    note(std::string("device ") + std::string(model_.name()));

    // The main screen's requests, then the panels'.
    init_ = &rig_.get<DeviceInitializationService>();
    rig_.get<DeviceErrorService>();
    rig_.get<AudioIfModeInterruptionService>();
    sdCardTest_ = &rig_.get<SdCardTestService>();
    rig_.get<DeviceKeepAliveService>();
    aux_ = &rig_.get<AuxPrePostService>();
    efx_ = &rig_.get<EfxParamService>();
    transfer_ = &rig_.get<FileTransferModeService>();
    parameters_ = &rig_.get<ParameterService>();
    recorderMode_ = &rig_.get<RecorderModeService>();
    fileNames_ = &rig_.get<SoundPadFileNameService>();
    sdCard_ = &rig_.get<SdCardInfoService>();
    padStates_ = &rig_.get<SoundPadStateService>();
    midiNotes_ = &rig_.get<SoundPadMidiNoteService>();
    cc_ = &rig_.get<MidiCCMappingService>();
    assign_ = &rig_.get<SoundPadAssignService>();
    midiDevice_ = &rig_.get<MidiDeviceService>();
    watch_.add(init_->onEvent().listen([this](DeviceInitializationEvent e) {
      if (e != DeviceInitializationEvent::initialized) return;
      // Conservative: a lossy moment since the previous initialization may have hit
      // this one's requests (a failed assigned-file request blanks that pad).
      lossySinceInit_ = lossySincePreviousInit_ || lossyNow();
      lossySincePreviousInit_ = lossyNow();
      ccFromDeviceSinceDump_ = false;
    }));
    // The device's questions, answered as the user would (the main screen's dialogs).
    watch_.add(rig_.get<DeviceErrorService>().onReceived().listen([this](const DeviceError& e) {
      if (e.errorType == kQuestionResample) answerResampling();
      if (e.errorType == kQuestionSdQuickTest) answerTest(false);
    }));
    watch_.add(sdCardTest_->onTime().listen([this](const SdCardTestTime&) { answerTest(true); }));
  }

  Outcome play() {
    advance(3000);
    while (now() < kEpisodeMs) {
      advance(between(10, 1500));
      restoreDue();
      act();
    }
    endFaults();
    advance(kQuietMs);
    if (!init_->isInitialized().value() || lossySinceInit_) {
      // What the user does when the editor lost track: unplug the device and plug it in.
      outcome_.neededReplug = !init_->isInitialized().value();
      note(outcome_.neededReplug ? "not initialized: unplug and replug" : "reports may be lost: unplug and replug");
      rig_.midi.unplug();
      advance(1000);
      rig_.midi.replug();
      advance(kQuietMs);
    }
    const int keepAlives = device().keepAliveCount();
    advance(kKeepAliveWindowMs);
    keepAlivesAtEnd_ = device().keepAliveCount() - keepAlives;
    check();
    outcome_.log = log_.lines();
    shutDown();
    return std::move(outcome_);
  }

 private:
  // --- the generator ------------------------------------------------------------------

  bool chance(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_) == 0; }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  long now() const { return static_cast<long>(loop_.now().count()); }
  void advance(long ms) { loop_.advance(core::Duration(ms)); }
  // A step's time, and how many log lines came before it (to read the two together).
  void note(const std::string& step) {
    outcome_.steps.push_back(std::to_string(now()) + " " + step + "  (log " + std::to_string(log_.size()) + ")");
  }
  sim::Device& device() { return rig_.midi.device().device(); }
  sim::Faults& faults() { return rig_.midi.device().responder().faults(); }

  // Message-losing faults: a report the device sends meanwhile may never arrive.
  bool lossyNow() { return faults().silent || faults().dropEvery > 0; }
  // The link carries everything now: edits on either side reach the other.
  bool healthy() {
    return !unplugged_ && !asleep_ && !lossyNow() && init_->isInitialized().value() && faults().replyDelayMs == 0 &&
           now() >= lateRepliesUntil_;
  }

  // What the screen lets the user do: nothing else while a question of the device
  // waits for the answer, the device converts a file ("Now Processing") or a file
  // transfer switch is under way. (An error acknowledgement names no request: a
  // refusal of another one would also end the resampling answer; and the device's
  // confirming dump, taken before a quick edit, would arrive after it.)
  bool userCanAct() {
    if (!healthy() || openQuestions_ > 0 || transfer_->isSwitching().value()) return false;
    for (const auto& p : pending_)
      if (p.what == kResamplingAnswer && p.request.active()) return false;
    return true;
  }

  void later(long ms, std::string what, std::function<void()> restore) {
    restores_.emplace(now() + ms, std::make_pair(std::move(what), std::move(restore)));
  }
  void restoreDue() {
    while (!restores_.empty() && restores_.begin()->first <= now()) {
      auto [what, restore] = std::move(restores_.begin()->second);
      restores_.erase(restores_.begin());
      note(what);
      restore();
    }
  }

  void act() {
    switch (between(0, 16)) {
      case 0:
        return unplug();
      case 1:
        if (asleep_) return;
        note("sleep");
        asleep_ = true;
        rig_.sleepWake.notify(SleepWakeNotification::onSleep);
        later(between(200, 4000), "wake", [this] {
          asleep_ = false;
          rig_.sleepWake.notify(SleepWakeNotification::onWake);
        });
        return;
      case 2: {
        const auto kind = static_cast<sim::Garbage>(between(1, 3));
        note("garbage " + std::to_string(static_cast<int>(kind)));
        faults().garbage = kind;
        later(between(200, 3000), "garbage off", [this] { faults().garbage = sim::Garbage::none; });
        return;
      }
      case 3:
        faults().dropEvery = between(2, 6);
        lossySinceInit_ = lossySincePreviousInit_ = true;
        note("drop every " + std::to_string(faults().dropEvery));
        later(between(200, 3000), "drop off", [this] { faults().dropEvery = 0; });
        return;
      case 4:
        faults().replyDelayMs = between(50, 1500);
        note("slow " + std::to_string(faults().replyDelayMs));
        later(between(200, 5000), "slow off", [this] { slowOff(); });
        return;
      case 5:
        faults().silent = true;
        lossySinceInit_ = lossySincePreviousInit_ = true;
        note("silent");
        later(between(200, 9000), "silent off", [this] { faults().silent = false; });
        return;
      case 6: {
        test_support::FakeDelivery d;
        const std::size_t sizes[] = {0, 1, 3, 7, 64};
        d.blockSize = sizes[between(0, 4)];
        d.shortMessagesBetween = chance(2);
        d.latencyMs = between(1, 5);
        note("delivery " + std::to_string(d.blockSize) + (d.shortMessagesBetween ? " +short" : ""));
        rig_.midi.setDelivery(d);
        return;
      }
      case 7:
      case 8:
        return deviceEdit();
      case 9:
      case 10:
      case 11:
        return editorEdit();
      case 14:
        return switchFileTransfer();
      case 15:
        return assignPadFile();
      case 16:
        return startCardTest();
      case 12:
        if (!healthy()) return;
        note("card out and in");
        device().removeCard();
        later(between(100, 2000), "card back", [this] { device().insertCard(sim::CardKind::usable); });
        return;
      default:
        if (!healthy()) return;
        note("press pad");
        device().pressPad(between(0, 3));
        return;
    }
  }

  void unplug() {
    if (unplugged_) return;
    note("unplug");
    unplugged_ = true;
    rig_.midi.unplug();
    later(between(100, 3000), "replug", [this] {
      unplugged_ = false;
      rig_.midi.replug();
    });
  }

  // Listens to a request of the user's until it ends, remembering the connection it
  // was started on.
  template <class T>
  void track(std::string what, core::Stream<T> request, std::function<void(const T&)> onValue = {},
             std::function<void(const core::Error&)> onError = {}) {
    const auto connection = midiDevice_->connection();
    pending_.push_back(Pending{std::move(what), connection,
                               request.listen(
                                   [onValue](const T& v) {
                                     if (onValue) onValue(v);
                                   },
                                   [onError](const core::Error& e) {
                                     if (onError) onError(e);
                                   })});
  }

  // The user switches file transfer mode from the editor; now and then the device
  // stops answering meanwhile (leaving the mode restarts the connection).
  void switchFileTransfer() {
    if (!userCanAct()) return;
    const bool on = !transfer_->isOn().value();
    note(std::string("editor switches file transfer ") + (on ? "on" : "off"));
    requests_.add(transfer_->send(on).listen([](bool) {}));
    if (chance(3)) {
      faults().silent = true;
      lossySinceInit_ = lossySincePreviousInit_ = true;
      note("silent");
      later(between(200, 9000), "silent off", [this] { faults().silent = false; });
    }
  }

  // A file the device may have to resample first: it then asks (question 6).
  void assignPadFile() {
    if (!userCanAct()) return;
    const int pad = chance(3) ? between(0, 3) : 1;  // pad 1's card has files to resample
    const auto& files = fileNames_->fileNames().value();
    if (!files.count(pad) || files.at(pad).empty()) return;
    const auto& list = files.at(pad);
    const midi::FileName file = list[static_cast<std::size_t>(between(0, static_cast<int>(list.size()) - 1))];
    note("editor assigns pad " + std::to_string(pad) + " " + file.name());
    track<bool>("assign a pad's file", assign_->assignFileName(pad, file));
  }

  // The answer comes a moment later; now and then the device is unplugged while it
  // converts the file.
  void answerResampling() {
    const parameter::DialogYesNoOption options[] = {parameter::DialogYesNoOption::no, parameter::DialogYesNoOption::yes,
                                                    parameter::DialogYesNoOption::others};
    const auto option = options[between(0, 2)];
    const bool unplugAfter = chance(2);
    ++openQuestions_;
    later(between(0, 2000), "answer resampling " + std::to_string(option.code()), [this, option, unplugAfter] {
      --openQuestions_;
      track<bool>(kResamplingAnswer, assign_->confirmResampling(kQuestionResample, option), {},
                  [this, option](const core::Error&) {
                    // The device may still convert: a file the editor never hears of.
                    if (option != parameter::DialogYesNoOption::no) lossySinceInit_ = lossySincePreviousInit_ = true;
                  });
      if (unplugAfter) later(between(0, 1500), "unplug while converting", [this] { unplug(); });
    });
  }

  void startCardTest() {
    if (!userCanAct()) return;
    const bool full = chance(3);
    note(std::string("editor starts the SD card ") + (full ? "full" : "quick") + " test");
    track<bool>("start a test", sdCardTest_->tryTest(full));
  }

  // The user confirms (or not) a moment later; now and then the device is unplugged
  // and plugged in again around it.
  void answerTest(bool full) {
    const bool yes = !chance(4);
    if (chance(2)) later(between(0, 1000), "unplug around the test's question", [this] { unplug(); });
    ++openQuestions_;
    later(between(0, 4000), std::string("answer the test's question ") + (yes ? "yes" : "no"), [this, full, yes] {
      --openQuestions_;
      track<bool>("test answer", sdCardTest_->confirmTest(full, yes));
    });
  }

  std::vector<sim::SettingInfo> editableSettings() const {
    std::vector<sim::SettingInfo> out;
    for (const auto& s : sim::allSettings()) {
      if (!s.stored || s.type == ParameterType::sdCardReaderMode) continue;
      if (s.mirelMaxOnly && model_ != midi::DeviceType::mirelMax) continue;
      out.push_back(s);
    }
    return out;
  }

  void deviceEdit() {
    if (!healthy()) return;
    switch (between(0, 4)) {
      case 0: {
        const auto editable = editableSettings();
        const auto& s = editable[static_cast<std::size_t>(between(0, static_cast<int>(editable.size()) - 1))];
        const std::optional<int> channel = s.channels ? std::optional<int>(between(0, s.channels - 1)) : std::nullopt;
        const int value = between(s.min, s.max);
        note("device sets " + std::string(s.type.name()) + " " + std::to_string(value));
        if (!device().set(s.type, channel, value)) wroteLast({s.type.code(), channel.value_or(-1)}, std::nullopt);
        return;
      }
      case 1: {
        const int position = between(0, sim::kEfxParamCount - 1);
        const auto range = sim::efxParamRange(position);
        note("device sets effect " + std::to_string(position));
        device().setEfxParamOnDevice(position, between(range.min, range.max),
                                     chance(2) ? sim::Report::advPatchData : sim::Report::parameterChange);
        return;
      }
      case 2:
        note("device sets aux");
        device().setAuxPrePostOnDevice(between(0, sim::kAuxBusCount - 1), between(0, model_.channelCount() - 1),
                                       between(0, 1), chance(2) ? sim::Report::advPatchData : sim::Report::parameterChange);
        return;
      case 3:
        note("device sets a pad's note");
        device().setMidiNoteOnDevice(between(0, 3), chance(4) ? std::nullopt : std::optional<int>(between(0, 127)));
        return;
      default: {
        const auto& defaults = device().midiCcDefaults();
        note("device sets a CC number");
        ccFromDeviceSinceDump_ = true;
        device().setMidiCcNumberOnDevice(between(0, static_cast<int>(defaults.size()) - 1),
                                         defaults[static_cast<std::size_t>(between(0, static_cast<int>(defaults.size()) - 1))]);
        return;
      }
    }
  }

  void editorEdit() {
    if (!userCanAct()) return;
    switch (between(0, 5)) {
      case 0:
      case 1: {
        std::vector<parameter::CommonSetting> settings;
        for (const auto& c : parameter::CommonSetting::values()) {
          const auto info = sim::findSetting(c.parameterType(), model_);
          if (info && info->stored && c.parameterType() != ParameterType::usbAudioIFMode) settings.push_back(c);
        }
        const auto setting = settings[static_cast<std::size_t>(between(0, static_cast<int>(settings.size()) - 1))];
        const auto info = *sim::findSetting(setting.parameterType(), model_);
        const int value = between(info.min, info.max);
        const Key key{setting.code(), -1};
        if (chance(2)) {
          note("editor updates " + std::string(setting.name()) + " " + std::to_string(value));
          parameters_->updateCommonSetting(setting, value);
          wroteLast(key, std::nullopt);
        } else {
          note("editor requests " + std::string(setting.name()) + " " + std::to_string(value));
          const int edit = wroteLast(key, std::nullopt);
          track<bool>("editor requests " + std::string(setting.name()), parameters_->sendCommonSettingReq(setting, value),
                      [this, key, value, edit](bool ok) {
                        // An acknowledgement that comes after a later edit of the same
                        // setting is not the last word.
                        if (ok && edits_[key] == edit) lastWriter_[key] = value;
                      });
        }
        return;
      }
      case 2: {
        const int index = between(0, sim::kEfxParamCount - 1);
        const auto range = sim::efxParamRange(index);
        note("editor sets effect " + std::to_string(index));
        efx_->update(index, between(range.min, range.max));
        return;
      }
      case 3:
        note("editor sets aux");
        aux_->update(between(0, 1), between(0, model_.channelCount() - 1),
                     chance(2) ? AuxPrePostState::pre : AuxPrePostState::post);
        return;
      case 4:
        note("editor sets a pad's note");
        midiNotes_->update(between(0, 3), chance(4) ? SoundPadMidiNoteService::kNoMidiNote : between(0, 127));
        return;
      default: {
        const auto& defaults = device().midiCcDefaults();
        note("editor sets a CC number");
        ccFromDeviceSinceDump_ = false;  // the editor sends its whole list
        cc_->update(defaults[static_cast<std::size_t>(between(0, static_cast<int>(defaults.size()) - 1))],
                    between(0, static_cast<int>(defaults.size()) - 1));
        return;
      }
    }
  }

  // Replies the slow device still owes arrive up to its delay after it is fast again
  // (and what it sends meanwhile waits behind them); until then a dump it took before
  // an edit may arrive after it, so neither side edits.
  void slowOff() {
    lateRepliesUntil_ = std::max(lateRepliesUntil_, now() + faults().replyDelayMs);
    faults().replyDelayMs = 0;
  }

  int wroteLast(const Key& key, std::optional<int> acknowledged) {
    lastWriter_[key] = acknowledged;
    return ++edits_[key];
  }

  void endFaults() {
    note("faults off");
    slowOff();
    faults() = sim::Faults{};
    rig_.midi.setDelivery(test_support::FakeDelivery{});
    while (!restores_.empty()) {
      auto [what, restore] = std::move(restores_.begin()->second);
      restores_.erase(restores_.begin());
      note(what);
      restore();
    }
  }

  // --- the checks -----------------------------------------------------------------------

  template <class T>
  static void print(std::ostream& out, const T& value) {
    if constexpr (requires { value.begin(); } && !std::is_convertible_v<T, std::string>) {
      out << "[";
      for (const auto& item : value) {
        print(out, item);
        out << " ";
      }
      out << "]";
    } else {
      out << value;
    }
  }

  template <class A, class B>
  void expectEqual(const std::string& what, const A& editor, const B& device) {
    if (!(editor == device)) {
      std::ostringstream out;
      out << what << " differs: editor ";
      print(out, editor);
      out << ", device ";
      print(out, device);
      outcome_.problems.push_back(out.str());
    }
  }

  void check() {
    for (const auto& p : pending_)
      if (p.request.active() && p.connection != midiDevice_->connection())
        outcome_.problems.push_back("a request of an earlier connection is still pending: " + p.what);
    if (transfer_->isSwitching().value()) outcome_.problems.push_back("a file transfer switch is still under way");
    if (!init_->isInitialized().value()) {
      outcome_.problems.push_back("not initialized after the quiet period");
      return;
    }
    if (!transfer_->isOn().value() && keepAlivesAtEnd_ < 2)
      outcome_.problems.push_back("no keep-alive while initialized and not in file transfer mode (" +
                                  std::to_string(keepAlivesAtEnd_) + " in the last " +
                                  std::to_string(kKeepAliveWindowMs) + " ms)");
    if (transfer_->isOn().value() && keepAlivesAtEnd_ > 0)
      outcome_.problems.push_back("keep-alive in file transfer mode");
    sim::Device& d = device();
    for (const auto& s : sim::allSettings()) {
      if (!s.stored || (s.mirelMaxOnly && model_ != midi::DeviceType::mirelMax)) continue;
      for (int ch = 0; ch < std::max(1, s.channels); ++ch) {
        const std::optional<int> channel = s.channels ? std::optional<int>(ch) : std::nullopt;
        expectEqual("setting " + std::string(s.type.name()) + " ch " + std::to_string(ch),
                    parameters_->value(s.type, channel), d.setting(s.type, channel));
      }
    }
    for (const auto& [key, value] : lastWriter_) {
      if (!value) continue;
      const auto type = *ParameterType::from(key.first);
      expectEqual("acknowledged " + std::string(type.name()), *value, d.setting(type));
    }
    std::vector<std::vector<int>> aux;
    for (const auto& row : aux_->data().value()) {
      std::vector<int> codes;
      for (const auto& state : row) codes.push_back(state.code());
      aux.push_back(codes);
    }
    expectEqual("aux send points", aux, std::vector<std::vector<int>>(d.auxPrePost().begin(), d.auxPrePost().end()));
    expectEqual("effect parameters", efx_->data().value(), d.efxParams());
    if (!ccFromDeviceSinceDump_) expectEqual("MIDI CC numbers", cc_->data().value(), d.midiCcNumbers());
    expectEqual("recorder mode", recorderMode_->recorderMode().value(), d.setting(ParameterType::recorderMode));
    expectEqual("file transfer mode", transfer_->isOn().value(), d.setting(ParameterType::sdCardReaderMode) == 1);
    for (int pad = 0; pad < 4; ++pad) {
      const std::string p = " of pad " + std::to_string(pad);
      const auto& notes = midiNotes_->data().value();
      const auto& dn = d.midiNotes()[static_cast<std::size_t>(pad)];
      expectEqual("note" + p, notes.count(pad) ? notes.at(pad) : -2,
                  dn.notMapped ? SoundPadMidiNoteService::kNoMidiNote : dn.note);
      std::vector<std::string> names, deviceNames;
      const auto& files = fileNames_->fileNames().value();
      if (files.count(pad))
        for (const auto& f : files.at(pad)) names.push_back(f.name());
      for (const auto& f : d.files(pad)) deviceNames.push_back(f.name);
      expectEqual("files" + p, names, deviceNames);
      const auto& assigned = fileNames_->assignFileNames().value();
      const auto index = d.assignedIndex(pad);
      expectEqual("assigned file" + p, assigned.count(pad) ? assigned.at(pad).name() : "?",
                  index ? d.files(pad)[static_cast<std::size_t>(*index)].name : std::string());
      const auto& states = padStates_->data().value();
      expectEqual("play state" + p, states.count(pad) && states.at(pad) == SoundPadState::play, d.padPlaying(pad));
    }
    const auto& info = sdCard_->sdCardInfo().value();
    const auto card = d.sdCard();
    if (!info) {
      outcome_.problems.push_back("no SD card information");
    } else {
      expectEqual("SD card status", info->remainSend().status(), card.status);
      expectEqual("SD card total", static_cast<std::uint64_t>(midi::parseSdCardCapacity(info->remainSend().maxCapacity())),
                  card.totalBytes);
    }
  }

  void shutDown() {
    watch_.clear();
    requests_.clear();
    pending_.clear();
    rig_.shutDown();
    if (rig_.midi.listened()) outcome_.problems.push_back("the MIDI connection is still listened to");
    if (rig_.sleepWake.listened()) outcome_.problems.push_back("the sleep/wake plug-in is still listened to");
    rig_.midi.removeDevices();
    if (loop_.pendingTimers() != 0)
      outcome_.problems.push_back(std::to_string(loop_.pendingTimers()) + " timers left over");
  }

  core::VirtualScheduler loop_;
  core::ScopedScheduler installed_{loop_};
  core::LogCapture log_;  // the developer log stays out of the test output
  std::mt19937 random_;
  Outcome outcome_;
  test_support::ServiceRig rig_;
  midi::DeviceType model_ = midi::DeviceType::mirel;
  bool unplugged_ = false;
  bool asleep_ = false;
  bool lossySinceInit_ = false;
  bool lossySincePreviousInit_ = false;
  long lateRepliesUntil_ = 0;
  // The editor takes its CC list from dumps only: a change made on the device shows
  // after the next initialization, or is overwritten by the editor's next list.
  bool ccFromDeviceSinceDump_ = false;
  std::multimap<long, std::pair<std::string, std::function<void()>>> restores_;
  std::map<Key, std::optional<int>> lastWriter_;  // a value the device acknowledged, if it was the last word
  std::map<Key, int> edits_;                      // how many edits each setting has had

  DeviceInitializationService* init_ = nullptr;
  AuxPrePostService* aux_ = nullptr;
  EfxParamService* efx_ = nullptr;
  FileTransferModeService* transfer_ = nullptr;
  ParameterService* parameters_ = nullptr;
  RecorderModeService* recorderMode_ = nullptr;
  SoundPadFileNameService* fileNames_ = nullptr;
  SdCardInfoService* sdCard_ = nullptr;
  SoundPadStateService* padStates_ = nullptr;
  SoundPadMidiNoteService* midiNotes_ = nullptr;
  MidiCCMappingService* cc_ = nullptr;
  SoundPadAssignService* assign_ = nullptr;
  SdCardTestService* sdCardTest_ = nullptr;
  MidiDeviceService* midiDevice_ = nullptr;
  struct Pending {
    std::string what;
    std::optional<std::uint64_t> connection;  // the one it was started on
    core::Subscription request;
  };
  std::vector<Pending> pending_;
  int keepAlivesAtEnd_ = 0;
  int openQuestions_ = 0;  // asked by the device, not answered yet
  core::SubscriptionBag watch_;
  core::SubscriptionBag requests_;
};

}  // namespace

Outcome runEpisode(std::uint32_t seed) { return Run(seed).play(); }

}  // namespace episodes
