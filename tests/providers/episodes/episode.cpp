#include "episode.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <type_traits>
#include <variant>

#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "providers/graph/service_graph.h"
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
#include "ui/effect_parameter/effect_parameter_model.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_model.h"
#include "ui/shared/app_image_toggle_button_model.h"
#include "screen.h"

namespace episodes {

namespace {

using namespace providers;
using parameter::ParameterType;
using sleep_wake_manager::SleepWakeNotification;

// What an edit changes on the device: a setting (its parameter code and channel, or −1),
// an effect parameter (its position), an aux send point (bus, channel), a pad's MIDI
// note (the pad) or the MIDI CC list (sent whole). Its value is one number, or the list.
enum class Area { setting, effect, auxSendPoint, midiNote, midiCcList };
struct Item {
  Area area = Area::setting;
  int a = 0;
  int b = -1;
  auto operator<=>(const Item&) const = default;
};
using Value = std::vector<int>;

Item settingItem(ParameterType type, std::optional<int> channel = std::nullopt) {
  return Item{Area::setting, type.code(), channel.value_or(-1)};
}

std::string itemName(const Item& item) {
  switch (item.area) {
    case Area::setting:
      return std::string(ParameterType::from(item.a)->name()) + (item.b < 0 ? "" : " ch " + std::to_string(item.b));
    case Area::effect:
      return "effect parameter " + std::to_string(item.a);
    case Area::auxSendPoint:
      return "aux send point of bus " + std::to_string(item.a) + " ch " + std::to_string(item.b);
    case Area::midiNote:
      return "MIDI note of pad " + std::to_string(item.a);
    case Area::midiCcList:
      return "MIDI CC numbers";
  }
  return "?";
}

constexpr long kEpisodeMs = 60'000;
constexpr long kQuietMs = 20'000;
constexpr long kKeepAliveWindowMs = 2000;  // at the end: a keep-alive every 500 ms or so
// How long an edit made through a panel or dialog takes to reach a device that
// answers at once (it is sent in the same millisecond, a few turns of the loop later).
constexpr long kTakenMs = 50;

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
      midiCcMayDiffer_ = false;
      if (!unplugged_ && !asleep_) reconnecting_ = false;
    }));
    // Every change of the connection may cut an edit on its way.
    watch_.add(init_->isInitialized().listen([this](bool) { disturb(); }));

    // The window, as the program builds it once the services run: the panels, the main
    // screen and its dialogs. The device's questions open there and the user answers
    // them there.
    providers::startServices(*rig_.services);
    screen_ = std::make_unique<Screen>(
        *rig_.services, [this](const Dialog& dialog) { opened(dialog); }, [this](std::size_t open) { closedAll(open); });
  }

  Outcome play() {
    advance(3000);
    while (now() < kEpisodeMs) {
      advance(between(10, 1500));
      settleConversion();
      restoreDue();
      act();
    }
    endFaults();
    advance(kQuietMs);
    settleConversion();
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
  template <class T>
  const T& pick(const std::vector<T>& list) {
    return list[static_cast<std::size_t>(between(0, static_cast<int>(list.size()) - 1))];
  }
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
  void lossy() { lossySinceInit_ = lossySincePreviousInit_ = true; }
  // The link carries everything now: edits on either side reach the other.
  bool healthy() {
    return !unplugged_ && !asleep_ && !reconnecting_ && !lossyNow() && init_->isInitialized().value() &&
           faults().replyDelayMs == 0 && now() >= lateRepliesUntil_;
  }
  // The device's ports went (unplugged, the computer slept, the device restarted its
  // USB audio interface): until the editor has initialized the device again, what it
  // sends may go to ports that are gone, though it may not have noticed yet.
  void portsGo() {
    reconnecting_ = true;
    disturb();
  }
  // Something that may cut an edit on its way to the device: a fault, a change of the
  // connection, the device's own restart.
  void disturb() { ++disturbances_; }

  // What the screen lets the user do on the panels: nothing while a dialog is open (a
  // question of the device, the device converting a file, an editing dialog) or a file
  // transfer switch is under way, nor while the answer to a question is under way. (An
  // error acknowledgement names no request: a refusal of another one would also end the
  // answer; and the device's confirming dump, taken before a quick edit, would arrive
  // after it.)
  bool userCanAct() {
    return healthy() && !answering_ && !screen_->top() && !transfer_->isSwitching().value();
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
    // A dialog has the user's attention.
    if (screen_->top() && chance(3)) return userActs();
    switch (between(0, 20)) {
      case 0:
        return unplug();
      case 1:
        if (asleep_) return;
        note("sleep");
        asleep_ = true;
        portsGo();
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
        disturb();
        later(between(200, 3000), "garbage off", [this] { faults().garbage = sim::Garbage::none; });
        return;
      }
      case 3:
        faults().dropEvery = between(2, 6);
        lossy();
        disturb();
        note("drop every " + std::to_string(faults().dropEvery));
        later(between(200, 3000), "drop off", [this] { faults().dropEvery = 0; });
        return;
      case 4:
        faults().replyDelayMs = between(50, 1500);
        disturb();
        note("slow " + std::to_string(faults().replyDelayMs));
        later(between(200, 5000), "slow off", [this] { slowOff(); });
        return;
      case 5:
        return silence();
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
        return tapFileTransfer();
      case 15:
        return assignPadFile();
      case 16:
        return startCardTest();
      case 12:
        if (!healthy()) return;
        note("card out and in");
        device().removeCard();
        screen_->cardPulled();
        later(between(100, 2000), "card back", [this] { device().insertCard(sim::CardKind::usable); });
        return;
      case 13:
        if (!healthy()) return;
        note("press pad");
        device().pressPad(between(0, 3));
        return;
      default:
        return userActs();
    }
  }

  void unplug() {
    if (unplugged_) return;
    note("unplug");
    unplugged_ = true;
    portsGo();
    rig_.midi.unplug();
    later(between(100, 3000), "replug", [this] {
      unplugged_ = false;
      rig_.midi.replug();
    });
  }

  void silence() {
    faults().silent = true;
    lossy();
    disturb();
    note("silent");
    later(between(200, 9000), "silent off", [this] { faults().silent = false; });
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

  // A file the device may have to resample first: it then asks (question 6).
  void assignPadFile() {
    if (!userCanAct()) return;
    const int pad = chance(3) ? between(0, 3) : 1;  // pad 1's card has files to resample
    const auto& files = fileNames_->fileNames().value();
    if (!files.count(pad) || files.at(pad).empty()) return;
    const midi::FileName file = pick(files.at(pad));
    note("editor assigns pad " + std::to_string(pad) + " " + file.name());
    track<bool>("editor assigns pad " + std::to_string(pad), assign_->assignFileName(pad, file));
  }

  void startCardTest() {
    if (!userCanAct()) return;
    const bool full = chance(3);
    note(std::string("editor starts the SD card ") + (full ? "full" : "quick") + " test");
    track<bool>("start a test", sdCardTest_->tryTest(full));
  }

  // --- the user at the screen ---------------------------------------------------------

  // The screen opened a dialog. Now and then the device is unplugged and plugged in
  // again around the test's question.
  void opened(const Dialog& dialog) {
    note("screen opens " + dialogName(dialog.kind) + (dialog.title.empty() ? "" : " \"" + dialog.title + "\""));
    if (dialog.kind == DialogKind::done) {
      conversion_ = Conversion::none;
      answering_ = false;
    }
    if (dialog.kind == DialogKind::sdCardTest && chance(2))
      later(between(0, 1000), "unplug around the test's question", [this] { unplug(); });
  }

  // The main screen closed all dialogs: an answer the user waited for is over (the
  // "Done!" that follows a finished one opens right after).
  void closedAll(std::size_t open) {
    if (open > 0 || answering_) note("screen closes all (" + std::to_string(open) + " open)");
    answering_ = false;
    if (conversion_ == Conversion::converting) conversion_ = Conversion::cut;
  }

  // A conversion whose answer was cut off (no "Done!" after "Now Processing") may go on
  // on the device: a file the editor never hears of.
  void settleConversion() {
    if (conversion_ != Conversion::cut) return;
    conversion_ = Conversion::none;
    note("the conversion's answer was cut off");
    lossy();
  }

  void userActs() {
    if (Dialog* dialog = screen_->top()) return useDialog(*dialog);
    if (screen_->view().flags.contentBlocked || answering_ || transfer_->isSwitching().value()) return;
    // Opening an editing dialog sends nothing: the user may do it whatever the link does.
    if (!healthy()) {
      if (chance(4)) openEditingDialog();
      return;
    }
    switch (between(0, 10)) {
      case 0:
      case 1:
      case 2:
        return chooseInSettingsRow();
      case 3:
      case 4:
        return openEditingDialog();
      case 5:
        return startSettingsAction();
      case 6:
      case 7:
        return chooseOnPad();
      case 8:
        return chooseFile();
      default:
        return holdPad();
    }
  }

  // The file transfer button asks first; leaving the mode restarts the connection, and
  // now and then the device stops answering meanwhile.
  void tapFileTransfer() {
    // The header stays usable in file transfer mode; the button is disabled while a
    // switch is under way.
    if (!healthy() || answering_ || screen_->top() || screen_->view().fileTransferButton.disabled) return;
    note("user taps the file transfer button");
    screen_->main().onFileTransferButtonTap();
  }

  void chooseInSettingsRow() {
    std::vector<ui::SettingsRowEntry> bound;
    for (const auto& row : screen_->rows())
      if (!std::holds_alternative<std::monostate>(row.target)) bound.push_back(row);
    const ui::SettingsRowEntry row = pick(bound);
    const int shown = screen_->shown(row.id);
    int value = 0;
    switch (row.kind) {
      case ui::SettingsRowKind::toggle: {
        // A click on the option shown does nothing.
        std::vector<int> others;
        const auto option = ui::shownOption(row, shown);
        for (std::size_t i = 0; i < row.options.size(); ++i)
          if (ui::toggleZoneReacts(static_cast<int>(i), option ? static_cast<int>(*option) : -1))
            others.push_back(row.options[i].value);
        value = pick(others);
        break;
      }
      case ui::SettingsRowKind::onOff:
        value = ui::switchTapValue(row, shown);
        break;
      default:
        value = pick(row.options).value;
        break;
    }
    note("user sets " + ui::targetName(row.target) + " " + std::to_string(value) + " in the settings panel");
    // The device restarts its USB audio interface: the connection goes and comes back.
    if (row.restartsAudioInterface) portsGo();
    ui::sendSetting(screen_->rowServices(), row, value);
    expectTaken(itemOf(row.target), {value});
  }

  static Item itemOf(const ui::SettingTarget& target) {
    if (const auto* common = std::get_if<parameter::CommonSetting>(&target))
      return settingItem(common->parameterType());
    if (const auto* pad = std::get_if<ui::PadChannelSetting>(&target))
      return settingItem(pad->setting.parameterType(), pad->pad);
    return settingItem(ParameterType::recorderMode);
  }

  void openEditingDialog() {
    switch (between(0, 2)) {
      case 0:
        note("user opens the effect parameters");
        return screen_->openEffectParameters();
      case 1:
        note("user opens the aux send points");
        return screen_->openAuxSendPoints();
      default:
        note("user opens the MIDI CC mapping");
        screen_->openMidiCcMapping();
        ccAtOpening_ = cc_->data().value();
        return;
    }
  }

  // The settings panel's buttons that only ask the device: the SD card tests (a
  // Mirel's) and the reset of all settings. The device's answer opens a dialog.
  void startSettingsAction() {
    if (model_ == midi::DeviceType::mirel && !chance(3)) {
      const bool full = chance(2);
      note(std::string("user starts the SD card ") + (full ? "full" : "quick") + " test in the settings panel");
      return screen_->settings().testSdCard(full);
    }
    note("user resets all settings in the settings panel");
    screen_->settings().resetAllSettings();
  }

  void chooseOnPad() {
    const bool isMax = model_ == midi::DeviceType::mirelMax;
    const int pad = between(0, 3);
    if (isMax && chance(6)) {
      // The clock source selector reacts to the options it does not show.
      std::vector<int> others;
      for (int i = 0; i < 3; ++i)
        if (ui::toggleZoneReacts(i, screen_->soundPad().midiClockSource().value())) others.push_back(i);
      const int source = pick(others);
      note("user sets the MIDI clock source " + std::to_string(source));
      screen_->soundPad().chooseMidiClockSource(source);
      return expectTaken(settingItem(ParameterType::midiClockSyncSource), {source});
    }
    const ui::PadSetting settings[] = {ui::PadSetting::playMode, ui::PadSetting::level, ui::PadSetting::midiNote,
                                       ui::PadSetting::midiClockSync};
    const ui::PadSetting setting = settings[between(0, isMax ? 3 : 2)];
    const int value = pick(ui::padSettingEntries(setting)).value;
    note("user sets pad " + std::to_string(pad) + " setting " + std::to_string(static_cast<int>(setting)) + " " +
         std::to_string(value));
    screen_->soundPad().choose(setting, pad, value);
    switch (setting) {
      case ui::PadSetting::playMode:
        return expectTaken(settingItem(ParameterType::soundPadPlayMode, pad), {value});
      case ui::PadSetting::level:
        return expectTaken(settingItem(ParameterType::soundPadLevel, pad), {value});
      case ui::PadSetting::midiClockSync:
        return expectTaken(settingItem(ParameterType::midiClockSyncEnable, pad), {value});
      case ui::PadSetting::midiNote:
        notesEdited();
        return expectTaken(Item{Area::midiNote, pad}, {value});
    }
  }

  // A file the device may have to resample first: it then asks (question 6).
  void chooseFile() {
    const int pad = chance(3) ? between(0, 3) : 1;  // pad 1's card has files to resample
    const auto entries = screen_->soundPad().file(pad).value().entries;
    if (entries.empty()) return;
    const auto& entry = pick(entries);
    note("user chooses \"" + entry.label + "\" for pad " + std::to_string(pad));
    screen_->soundPad().chooseFile(pad, entry.value);
  }

  // The user holds a lit pad button down for a moment.
  void holdPad() {
    const int pad = between(0, 3);
    if (!screen_->soundPad().padButton(pad).value().enabled) return;
    note("user holds pad " + std::to_string(pad));
    screen_->soundPad().pressPad(pad);
    later(between(30, 3000), "user lets pad " + std::to_string(pad) + " go",
          [this, pad] { screen_->soundPad().releasePad(pad); });
  }

  void useDialog(Dialog& dialog) {
    switch (dialog.kind) {
      case DialogKind::converting:
        return;  // no button: the user waits
      case DialogKind::resample:
        return answerResampling();
      case DialogKind::factoryReset:
        return answerReset();
      case DialogKind::sdCardTest:
        return useSdCardTest(*dialog.sdCardTest);
      case DialogKind::fileTransfer:
        return answerFileTransfer();
      case DialogKind::effectParameters:
        return useEffectParameters(*dialog.effects);
      case DialogKind::auxSendPoints:
        return useAuxSendPoints(*dialog.auxSendPoints);
      case DialogKind::midiCcMapping:
        return useMidiCcMapping(*dialog.midiCcMapping);
      default:
        closeDialog("OK");
        return;
    }
  }

  std::unique_ptr<Dialog> closeDialog(const std::string& button) {
    note("user clicks " + button + " in the " + dialogName(screen_->top()->kind) + " dialog");
    return screen_->closeTop();
  }

  // Now and then the device is unplugged while it converts the file.
  void answerResampling() {
    const parameter::DialogYesNoOption options[] = {parameter::DialogYesNoOption::others,
                                                    parameter::DialogYesNoOption::yes, parameter::DialogYesNoOption::no};
    const char* captions[] = {"Create", "Overwrite", "Cancel"};
    const int choice = between(0, 2);
    const auto dialog = closeDialog(captions[choice]);
    answering_ = true;
    dialog->onResample(options[choice]);
    if (options[choice] != parameter::DialogYesNoOption::no) {
      conversion_ = Conversion::converting;
      if (chance(2)) later(between(0, 1500), "unplug while converting", [this] { unplug(); });
    }
  }

  // A confirmed reset may happen on the device whatever the editor hears of it: no
  // earlier edit is the last word any more.
  void answerReset() {
    const bool confirmed = chance(2);
    const auto dialog = closeDialog(confirmed ? "Reset" : "Cancel");
    if (confirmed) {
      for (auto& [item, edits] : edits_) ++edits;
      ++allEdits_;
      lastWriter_.clear();
      midiCcMayDiffer_ = false;  // the settings are read again
    } else {
      const Value before = deviceState();
      promise("the device changed its settings after the user cancelled the reset",
              [this, before, edits = allEdits_] { return allEdits_ != edits || deviceState() == before; });
    }
    answering_ = true;
    dialog->onReset(confirmed);
  }

  void useSdCardTest(ui::SdCardTestDialogState& test) {
    using ui::SdCardTestButton;
    using ui::SdCardTestStep;
    SdCardTestButton button = SdCardTestButton::ok;
    switch (test.step()) {
      case SdCardTestStep::executionConfirm:
        button = chance(4) ? SdCardTestButton::cancel : SdCardTestButton::execute;
        break;
      case SdCardTestStep::testing:
        if (!chance(4)) return;  // the user watches the test
        button = SdCardTestButton::stop;
        break;
      case SdCardTestStep::cancelConfirm:
        button = chance(2) ? SdCardTestButton::ok : SdCardTestButton::cancel;
        break;
      case SdCardTestStep::testResult:
        break;
    }
    const char* captions[] = {"Execute", "Cancel", "Stop", "OK"};
    note(std::string("user clicks ") + captions[static_cast<int>(button)] + " in the SD card test dialog");
    // Cancel at the question and OK at the stop question leave no test running.
    const bool ends = (test.step() == SdCardTestStep::executionConfirm && button == SdCardTestButton::cancel) ||
                      (test.step() == SdCardTestStep::cancelConfirm && button == SdCardTestButton::ok);
    if (test.press(button)) screen_->closeTop();  // `test` goes with it
    if (ends)
      promise("an SD card test still runs after the user cancelled or stopped it",
              [this] { return !device().testRunning(); });
  }

  void answerFileTransfer() {
    if (chance(4)) {
      closeDialog("Cancel");
      return;
    }
    const auto dialog = closeDialog("OK");
    disturb();
    dialog->onOk();
    if (chance(3)) silence();
  }

  void useEffectParameters(ui::EffectParameterDialogState& effects) {
    if (chance(8)) {
      closeDialog("OK");
      return;
    }
    if (!healthy()) return;  // the user waits for the device
    const int position = between(0, sim::kEfxParamCount - 1);
    const ui::EffectDial dial = effects.dial(position);
    int value = std::clamp(dial.value, dial.min, dial.max);
    if (chance(2)) {
      // A drag: one change per step, each already within the dial's range.
      const int direction = chance(2) ? 1 : -1;
      for (int steps = between(1, 5); steps > 0; --steps) {
        value = std::clamp(value + direction * between(1, 10), dial.min, dial.max);
        effects.change(position, value);
      }
      note("user drags effect dial " + std::to_string(position) + " to " + std::to_string(value));
    } else {
      // The dial takes digits only, at most as many as its maximum has.
      std::string typed;
      for (int length = between(0, static_cast<int>(dial.maxDigits)); length > 0; --length)
        typed += static_cast<char>('0' + between(0, 9));
      value = typed.empty() ? dial.value : std::clamp(std::stoi(typed), dial.min, dial.max);
      note("user types \"" + typed + "\" into effect dial " + std::to_string(position));
      effects.submit(position, typed);
    }
    expectTaken(Item{Area::effect, position}, {value});
  }

  void useAuxSendPoints(ui::AuxSendPointDialogState& sendPoints) {
    if (chance(8)) {
      closeDialog("OK");
      return;
    }
    if (!healthy()) return;  // the user waits for the device
    const int bus = between(0, 1);
    const int channel = between(0, model_.channelCount() - 1);
    const auto state = chance(2) ? AuxPrePostState::pre : AuxPrePostState::post;
    note("user chooses " + std::string(state.name()) + " for CH" + std::to_string(channel + 1) + " of AUX" +
         std::to_string(bus + 1));
    sendPoints.choose(channel, bus, state);
    expectTaken(Item{Area::auxSendPoint, bus, channel}, {state.code()});
  }

  // Cancel promises the device the list the dialog opened with; Default shows the
  // device's defaults without sending them.
  void useMidiCcMapping(ui::MidiCCMappingDialogState& mapping) {
    const Item list{Area::midiCcList};
    const int button = between(0, 9);
    if (button == 0) {
      // OK after Default sends the defaults shown once the device has answered with
      // them: whether it had is not known here, so the list's last word is not either.
      if (midiCcMayDiffer_) wroteLast(list, std::nullopt);
      mapping.accept();
      closeDialog("OK");
    } else if (button <= 2) {
      mapping.cancel();
      closeDialog("Cancel");
      midiCcMayDiffer_ = false;  // the editor sends its whole list
      if (healthy()) expectTaken(list, ccAtOpening_, "the list the dialog opened with");
      else wroteLast(list, std::nullopt);
    } else if (!healthy()) {
      return;  // the user waits for the device
    } else if (button == 3) {
      note("user clicks Default in the MIDI CC mapping dialog");
      mapping.setDefault();
      midiCcMayDiffer_ = true;
    } else {
      std::vector<ui::MidiCCSelect> selects;
      for (const auto& item : mapping.view().value().items)
        for (const auto& select : item.selects)
          if (select) selects.push_back(*select);
      const ui::MidiCCSelect select = pick(selects);
      const int number = pick(ui::midiCCNumberChoices()).value;
      note("user picks CC " + std::to_string(number) + " for position " + std::to_string(select.position));
      mapping.pick(select.position, number);
      midiCcMayDiffer_ = false;  // the editor sends its whole list
      expectTaken(list, cc_->data().value());
    }
  }

  // The edit must reach the device unless something cut it off; then, until a later
  // edit of the same thing, it is the last word. `promise` names what a dialog promised
  // the device would have: not having it is a fault at once.
  void expectTaken(const Item& item, Value value, std::string promise = {}) {
    const int edit = wroteLast(item, std::nullopt);
    const int disturbances = disturbances_;
    checkSoon([this, item, value = std::move(value), promise = std::move(promise), edit, disturbances] {
      if (edits_[item] != edit || disturbances_ != disturbances || !healthy()) return;
      if (deviceValue(item) == value) {
        lastWriter_[item] = value;
        return;
      }
      std::ostringstream out;
      out << "the device did not take " << (promise.empty() ? "the user's edit" : promise) << " of " << itemName(item)
          << " (";
      print(out, value);
      out << ") within " << kTakenMs << " ms: it has ";
      print(out, deviceValue(item));
      outcome_.problems.push_back(out.str());
    });
  }

  // What a dialog promised must hold on the device a moment later, unless something cut
  // the answer off; `broken` says what is wrong when it does not. An answer given while
  // the link is not healthy may take its time.
  void promise(std::string broken, std::function<bool()> holds) {
    if (!healthy()) return;
    const int disturbances = disturbances_;
    checkSoon([this, broken = std::move(broken), holds = std::move(holds), disturbances] {
      if (disturbances_ != disturbances || !healthy()) return;
      if (!holds()) outcome_.problems.push_back(broken);
    });
  }

  // Everything the device holds that the editor edits.
  Value deviceState() {
    Value state;
    for (const auto& s : editableSettings())
      for (int ch = 0; ch < std::max(1, s.channels); ++ch)
        state.push_back(device().setting(s.type, s.channels ? std::optional<int>(ch) : std::nullopt));
    for (int pad = 0; pad < 4; ++pad) state.push_back(deviceValue(Item{Area::midiNote, pad})[0]);
    state.insert(state.end(), device().efxParams().begin(), device().efxParams().end());
    for (const auto& bus : device().auxPrePost()) state.insert(state.end(), bus.begin(), bus.end());
    state.insert(state.end(), device().midiCcNumbers().begin(), device().midiCcNumbers().end());
    return state;
  }

  // Runs `check` kTakenMs from now on the loop's clock, also when the episode's moves
  // have ended.
  void checkSoon(std::function<void()> check) {
    loop_.schedule(core::Duration(kTakenMs), std::move(check)).release();
  }

  // --- the device's and the services' own edits ------------------------------------------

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
        const auto s = pick(editableSettings());
        const std::optional<int> channel = s.channels ? std::optional<int>(between(0, s.channels - 1)) : std::nullopt;
        const int value = between(s.min, s.max);
        note("device sets " + std::string(s.type.name()) + " " + std::to_string(value));
        if (!device().set(s.type, channel, value)) wroteLast(settingItem(s.type, channel), std::nullopt);
        if (s.type == ParameterType::usbAudioIFMode) portsGo();
        return;
      }
      case 1: {
        const int position = between(0, sim::kEfxParamCount - 1);
        const auto range = sim::efxParamRange(position);
        note("device sets effect " + std::to_string(position));
        wroteLast(Item{Area::effect, position}, std::nullopt);
        device().setEfxParamOnDevice(position, between(range.min, range.max),
                                     chance(2) ? sim::Report::advPatchData : sim::Report::parameterChange);
        return;
      }
      case 2: {
        const int bus = between(0, sim::kAuxBusCount - 1);
        const int channel = between(0, model_.channelCount() - 1);
        note("device sets aux");
        wroteLast(Item{Area::auxSendPoint, bus, channel}, std::nullopt);
        device().setAuxPrePostOnDevice(bus, channel, between(0, 1),
                                       chance(2) ? sim::Report::advPatchData : sim::Report::parameterChange);
        return;
      }
      case 3: {
        const int pad = between(0, 3);
        note("device sets pad " + std::to_string(pad) + "'s note");
        notesEdited();
        device().setMidiNoteOnDevice(pad, chance(4) ? std::nullopt : std::optional<int>(between(0, 127)));
        return;
      }
      default: {
        const auto& defaults = device().midiCcDefaults();
        note("device sets a CC number");
        midiCcMayDiffer_ = true;
        wroteLast(Item{Area::midiCcList}, std::nullopt);
        device().setMidiCcNumberOnDevice(between(0, static_cast<int>(defaults.size()) - 1), pick(defaults));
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
        const auto setting = pick(settings);
        const auto info = *sim::findSetting(setting.parameterType(), model_);
        const int value = between(info.min, info.max);
        const Item item = settingItem(setting.parameterType());
        if (chance(2)) {
          note("editor updates " + std::string(setting.name()) + " " + std::to_string(value));
          parameters_->updateCommonSetting(setting, value);
          wroteLast(item, std::nullopt);
        } else {
          note("editor requests " + std::string(setting.name()) + " " + std::to_string(value));
          const int edit = wroteLast(item, std::nullopt);
          track<bool>("editor requests " + std::string(setting.name()), parameters_->sendCommonSettingReq(setting, value),
                      [this, item, value, edit](bool ok) {
                        // An acknowledgement that comes after a later edit of the same
                        // setting is not the last word.
                        if (ok && edits_[item] == edit) lastWriter_[item] = Value{value};
                      });
        }
        return;
      }
      case 2: {
        const int index = between(0, sim::kEfxParamCount - 1);
        const auto range = sim::efxParamRange(index);
        note("editor sets effect " + std::to_string(index));
        wroteLast(Item{Area::effect, index}, std::nullopt);
        efx_->update(index, between(range.min, range.max));
        return;
      }
      case 3: {
        const int bus = between(0, 1);
        const int channel = between(0, model_.channelCount() - 1);
        note("editor sets aux");
        wroteLast(Item{Area::auxSendPoint, bus, channel}, std::nullopt);
        aux_->update(bus, channel, chance(2) ? AuxPrePostState::pre : AuxPrePostState::post);
        return;
      }
      case 4: {
        const int pad = between(0, 3);
        note("editor sets pad " + std::to_string(pad) + "'s note");
        notesEdited();
        midiNotes_->update(pad, chance(4) ? SoundPadMidiNoteService::kNoMidiNote : between(0, 127));
        return;
      }
      default: {
        const auto& defaults = device().midiCcDefaults();
        note("editor sets a CC number");
        midiCcMayDiffer_ = false;  // the editor sends its whole list
        wroteLast(Item{Area::midiCcList}, std::nullopt);
        cc_->update(pick(defaults), between(0, static_cast<int>(defaults.size()) - 1));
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

  // A note triggers one pad only: a pad given another pad's note takes it away from
  // that pad, so a note edit is an edit of every pad's note.
  void notesEdited() {
    for (int pad = 0; pad < 4; ++pad) wroteLast(Item{Area::midiNote, pad}, std::nullopt);
  }

  int wroteLast(const Item& item, std::optional<Value> acknowledged) {
    lastWriter_[item] = std::move(acknowledged);
    ++allEdits_;
    return ++edits_[item];
  }

  Value deviceValue(const Item& item) {
    const sim::Device& d = device();
    switch (item.area) {
      case Area::setting:
        return {d.setting(*ParameterType::from(item.a), item.b < 0 ? std::nullopt : std::optional<int>(item.b))};
      case Area::effect:
        return {d.efxParams()[static_cast<std::size_t>(item.a)]};
      case Area::auxSendPoint:
        return {d.auxPrePost()[static_cast<std::size_t>(item.a)].at(static_cast<std::size_t>(item.b))};
      case Area::midiNote: {
        const auto note = d.midiNotes()[static_cast<std::size_t>(item.a)];
        return {note.notMapped ? SoundPadMidiNoteService::kNoMidiNote : note.note};
      }
      case Area::midiCcList:
        return d.midiCcNumbers();
    }
    return {};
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
      // The editor's recorder mode is RecorderModeService's (below): switching it leaves
      // ParameterService's table as it is.
      if (s.type == ParameterType::recorderMode) continue;
      for (int ch = 0; ch < std::max(1, s.channels); ++ch) {
        const std::optional<int> channel = s.channels ? std::optional<int>(ch) : std::nullopt;
        expectEqual("setting " + std::string(s.type.name()) + " ch " + std::to_string(ch),
                    parameters_->value(s.type, channel), d.setting(s.type, channel));
      }
    }
    for (const auto& [item, value] : lastWriter_)
      if (value) expectEqual("the last word on " + itemName(item) + ":", *value, deviceValue(item));
    std::vector<std::vector<int>> aux;
    for (const auto& row : aux_->data().value()) {
      std::vector<int> codes;
      for (const auto& state : row) codes.push_back(state.code());
      aux.push_back(codes);
    }
    expectEqual("aux send points", aux, std::vector<std::vector<int>>(d.auxPrePost().begin(), d.auxPrePost().end()));
    expectEqual("effect parameters", efx_->data().value(), d.efxParams());
    if (!midiCcMayDiffer_) expectEqual("MIDI CC numbers", cc_->data().value(), d.midiCcNumbers());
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
    for (const auto& difference : screen_->differencesFrom(d, !midiCcMayDiffer_))
      outcome_.problems.push_back("screen: " + difference);
  }

  // The window goes first, as when the program ends; then the services.
  void shutDown() {
    screen_.reset();
    watch_.clear();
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
  bool reconnecting_ = false;
  bool lossySinceInit_ = false;
  bool lossySincePreviousInit_ = false;
  long lateRepliesUntil_ = 0;
  // The editor's CC list may differ from the device's: the editor takes its list from
  // dumps only, so a change made on the device shows after the next initialization (or
  // is overwritten by the editor's next list); Default shows the device's defaults
  // without sending them.
  bool midiCcMayDiffer_ = false;
  std::vector<int> ccAtOpening_;  // the editor's list when the MIDI CC dialog opened
  std::multimap<long, std::pair<std::string, std::function<void()>>> restores_;
  std::map<Item, std::optional<Value>> lastWriter_;  // a value the device took, if it is the last word
  std::map<Item, int> edits_;                        // how many edits each item has had
  int allEdits_ = 0;
  int disturbances_ = 0;
  bool answering_ = false;  // the user waits for the answer to a question of the device
  // The device converting a file: "Now Processing" is open, or its answer was cut off.
  enum class Conversion { none, converting, cut };
  Conversion conversion_ = Conversion::none;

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
  core::SubscriptionBag watch_;
  std::unique_ptr<Screen> screen_;  // last: goes before the services it shows
};

}  // namespace

Outcome runEpisode(std::uint32_t seed) { return Run(seed).play(); }

}  // namespace episodes
