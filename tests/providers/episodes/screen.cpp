/*
 * Keeps the screen's states without widgets and, at an episode's end, compares what they show with
 * the simulated device. The main state drives it through the ui::MainScreen overrides: present()
 * stores the view and binds the settings rows again when the model changes, while the open calls
 * push dialogs onto one stack whose back is the top. Each push goes through open(), which tells
 * the episode before the caller attaches the dialog's handlers or state. differencesFrom() only
 * reads and expects a settled editor. takeDown() empties it all, and the destructor runs it too.
 */
#include "screen.h"

#include <sstream>
#include <variant>

#include "ui/settings/settings_model.h"

namespace episodes {

namespace {

using parameter::ParameterType;

std::string text(int value) { return std::to_string(value); }
std::string text(bool value) { return value ? "true" : "false"; }
// The quotes keep an empty name visible in a report: it prints as "" and not as nothing.
std::string text(const std::string& value) { return "\"" + value + "\""; }
std::string text(const std::optional<std::size_t>& option) {
  return option ? "option " + std::to_string(*option) : "no option";
}
// Once an item follows the opening bracket the size is above 1, so a space goes before each later
// one: 1 and 2 give [1 2], an empty list gives []. A std::string takes the plain overload above,
// which wins over a template on an equal match, so it is not printed character by character.
template <class List>
std::string text(const List& list) {
  std::string out = "[";
  for (const auto& item : list) out += (out.size() > 1 ? " " : "") + text(item);
  return out + "]";
}

// The device's value of what a settings row shows.
int deviceValue(const sim::Device& device, const ui::SettingTarget& target) {
  if (const auto* common = std::get_if<parameter::CommonSetting>(&target))
    return device.setting(common->parameterType());
  if (const auto* pad = std::get_if<ui::PadChannelSetting>(&target))
    return device.setting(pad->setting.parameterType(), pad->pad);
  // Any target that is neither of the two above reads as the recorder mode, a row without a target
  // included, so the caller has to skip those rows first.
  return device.setting(ParameterType::recorderMode);
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// without a name.
std::string dialogName(DialogKind kind) {
  switch (kind) {
    case DialogKind::error:
      return "error";
    case DialogKind::resample:
      return "resample";
    case DialogKind::converting:
      return "Now Processing";
    case DialogKind::done:
      return "Done!";
    case DialogKind::factoryReset:
      return "factory reset";
    case DialogKind::sdCardTest:
      return "SD card test";
    case DialogKind::fileTransfer:
      return "file transfer question";
    case DialogKind::linkNotice:
      return "link notice";
    case DialogKind::effectParameters:
      return "effect parameters";
    case DialogKind::auxSendPoints:
      return "aux send points";
    case DialogKind::midiCcMapping:
      return "MIDI CC mapping";
  }
  return "?";
}

Screen::Screen(core::ServiceContainer& services, std::function<void(const Dialog&)> onOpen,
               std::function<void(std::size_t)> onCloseAll)
    : onOpen_(std::move(onOpen)),
      onCloseAll_(std::move(onCloseAll)),
      sdCardTest_(services.get<providers::SdCardTestService>()),
      settingsServices_(ui::SettingsServices::of(services)),
      soundPadServices_(ui::SoundPadServices::of(services)),
      mainServices_(ui::MainServices::of(services)) {
  // As the window builds itself: the body's panels, then the main screen's state.
  settings_ = std::make_unique<ui::SettingsPanelState>(settingsServices_);
  soundPad_ = std::make_unique<ui::SoundPadPanelState>(soundPadServices_);
  // Comes last because it receives this screen as its ui::MainScreen: a call back, even from its
  // constructor, finds the callbacks, the services and both panels in place.
  main_ = std::make_unique<ui::MainState>(mainServices_, *this);
}

// Harmless after an explicit takeDown(), as clearing an empty container or resetting a null
// pointer does nothing.
Screen::~Screen() { takeDown(); }

// What calls into the screen goes before what it uses: dialogs and main state first, then the row
// listeners, which write to shown_, then the panels. Afterwards main(), settings() and soundPad()
// must not be called, since they dereference the pointers reset here.
void Screen::takeDown() {
  // Cleared directly and not through closeAllDialogs(), so onCloseAll_ does not count the
  // program's end as the main screen closing its dialogs.
  dialogs_.clear();
  main_.reset();
  rowFollowers_.clear();
  soundPad_.reset();
  settings_.reset();
}

// Until the first present() no model is known and the list is the one for mirel.
const std::vector<ui::SettingsRowEntry>& Screen::rows() const {
  return ui::settingsRows(rowsOf_.value_or(midi::DeviceType::mirel));
}

// A row whose listener has not been called yet, or that follows no setting, gives 0, which looks
// the same as a real value of 0.
int Screen::shown(ui::SettingsRowId row) const {
  const auto found = shown_.find(row);
  return found == shown_.end() ? 0 : found->second;
}

// A model change rebuilds the settings rows, each following its setting anew.
void Screen::followRows(midi::DeviceType type) {
  // The old listeners end before the map is emptied, so none of them can put a value of the former
  // model back into it.
  rowFollowers_.clear();
  shown_.clear();
  // Must be set before the loop, because rows() picks its list by it.
  rowsOf_ = type;
  for (const auto& row : rows()) {
    if (std::holds_alternative<std::monostate>(row.target)) continue;
    // The id is copied into the listener, which outlives this pass of the loop.
    rowFollowers_.add(ui::settingValue(settingsServices_.rows, row.target).listen([this, id = row.id](int value) {
      shown_[id] = value;
    }));
  }
}

// The dialog is on the stack when onOpen_ runs, so top() already finds it, but only its kind and
// title are filled in: handlers and state are attached by the caller afterwards. The returned
// reference survives later pushes, since the vector moves pointers and not the dialogs. onOpen_
// must not close the dialog, as the stack's back is read again after it.
Dialog& Screen::open(DialogKind kind, std::string title) {
  auto dialog = std::make_unique<Dialog>();
  dialog->kind = kind;
  dialog->title = std::move(title);
  dialogs_.push_back(std::move(dialog));
  onOpen_(*dialogs_.back());
  return *dialogs_.back();
}

// Hands the dialog over instead of destroying it, so the caller can still run its handler once it
// is off the stack; a dialog which that handler opens then lands on top. Null when nothing is
// open.
std::unique_ptr<Dialog> Screen::closeTop() {
  if (dialogs_.empty()) return nullptr;
  auto dialog = std::move(dialogs_.back());
  dialogs_.pop_back();
  return dialog;
}

void Screen::openEffectParameters() {
  // The right side of an assignment is evaluated first, so the state is built before open() pushes
  // the dialog and reports it. The aux send point dialog is opened in the same order.
  open(DialogKind::effectParameters, "").effects =
      std::make_unique<ui::EffectParameterDialogState>(settingsServices_.effects, settingsServices_.rows.history);
}

void Screen::openAuxSendPoints() {
  open(DialogKind::auxSendPoints, "").auxSendPoints =
      std::make_unique<ui::AuxSendPointDialogState>(settingsServices_.auxSendPoints, settingsServices_.rows.initialization,
                                                    settingsServices_.rows.history);
}

void Screen::openMidiCcMapping() {
  Dialog& dialog = open(DialogKind::midiCcMapping, "");
  dialog.midiCcMapping =
      std::make_unique<ui::MidiCCMappingDialogState>(settingsServices_.midiCcMapping, settingsServices_.rows.initialization,
                                                     settingsServices_.rows.history);
  // A Default the device does not answer is told in an error box above the dialog.
  dialog.defaultFailed = dialog.midiCcMapping->onDefaultFailed().listen(
      [this](core::Unit) { open(DialogKind::error, std::string(ui::defaultFailedTitle)); });
}

// --- ui::MainScreen -------------------------------------------------------------------

void Screen::present(const ui::MainView& view) {
  view_ = view;
  const auto type = view.isMax ? midi::DeviceType::mirelMax : midi::DeviceType::mirel;
  // An empty rowsOf_ differs from either model, so the first view binds the rows. Later views of
  // the same model leave the listeners and the values they stored alone.
  if (rowsOf_ != type) followRows(type);
}

// The count is taken before the stack is emptied, and the callback runs after, when top() is
// already null. The dialogs' own handlers are dropped without being called.
void Screen::closeAllDialogs() {
  const std::size_t open = dialogs_.size();
  dialogs_.clear();
  onCloseAll_(open);
}

void Screen::openErrorDialog(const ui::DialogTexts& texts) { open(DialogKind::error, texts.title); }

void Screen::openResampleDialog(const ui::DialogTexts& texts,
                                std::function<void(parameter::DialogYesNoOption)> onChoice) {
  open(DialogKind::resample, texts.title).onResample = std::move(onChoice);
}

void Screen::openConvertingDialog() { open(DialogKind::converting, ""); }

void Screen::openDoneDialog() { open(DialogKind::done, ""); }

void Screen::openFactoryResetDialog(const ui::DialogTexts& texts, std::function<void(bool)> onChoice) {
  open(DialogKind::factoryReset, texts.title).onReset = std::move(onChoice);
}

void Screen::openSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) {
  // A given test time makes this the full test, none the quick one; the title only records which.
  open(DialogKind::sdCardTest, testTime ? "full" : "quick").sdCardTest =
      std::make_unique<ui::SdCardTestDialogState>(sdCardTest_, testTime, std::function<void()>());
}

void Screen::openFileTransferDialog(const std::string& title, std::function<void()> onOk) {
  open(DialogKind::fileTransfer, title).onOk = std::move(onOk);
}

void Screen::openLinkNotice(const ui::DialogTexts& texts, std::function<void()> onDismiss) {
  open(DialogKind::linkNotice, texts.title).onOk = std::move(onDismiss);
}

void Screen::closeLinkNotice() {
  // Removes the notice wherever it lies in the stack, leaves dialogs above it open and does not
  // call its onOk. Does nothing when there is none.
  std::erase_if(dialogs_, [](const auto& dialog) { return dialog->kind == DialogKind::linkNotice; });
}

// --- the end ----------------------------------------------------------------------------

std::vector<std::string> Screen::differencesFrom(const sim::Device& device, bool midiCcKnown) const {
  std::vector<std::string> out;
  // Collects a line and goes on, so one call reports all differences. A level shown as 5 and held
  // as 7 on pad 2 gives "the level of pad 2 shows 5, the device has 7".
  const auto expect = [&out](const std::string& what, const auto& shown, const auto& held) {
    if (!(shown == held)) out.push_back(what + " shows " + text(shown) + ", the device has " + text(held));
  };
  const bool isMax = device.model() == midi::DeviceType::mirelMax;

  // The main screen.
  const bool transferOn = device.setting(ParameterType::sdCardReaderMode) == 1;
  expect("the main screen's initialized flag", view_.initialized, true);
  expect("the main screen's interrupted flag", view_.interrupted, false);
  // One device setting decides four things together: with sdCardReaderMode at 1 the overlay is on,
  // the button lit and the content blocked, otherwise none of them. The button may not look
  // disabled in either case.
  expect("the file transfer overlay", view_.fileTransferOn, transferOn);
  expect("the file transfer button's lit image", view_.fileTransferButton.isOn, transferOn);
  expect("the file transfer button's disabled look", view_.fileTransferButton.disabled, false);
  expect("the blocked content", view_.flags.contentBlocked, transferOn);
  expect("the panels' MirelMax layout", view_.isMax, isMax);

  // The settings panel.
  for (const auto& row : rows()) {
    if (std::holds_alternative<std::monostate>(row.target)) continue;
    // Both sides are turned into the option the row would select, so raw values that select the
    // same option count as equal.
    expect("settings row " + ui::targetName(row.target), ui::shownOption(row, shown(row.id)),
           ui::shownOption(row, deviceValue(device, row.target)));
  }
  // The card and clock rows are compared with the editor's own services and not with the device,
  // so these lines check only that the panel follows the services.
  const auto& info = settingsServices_.sdCardInfo.sdCardInfo().value();
  expect("the SD card row (as the editor read the card)", settings_->text(ui::SettingsRowId::sdCard).value(),
         ui::sdCardText(info));
  expect("the remaining recording time row (as the editor read the card)",
         settings_->text(ui::SettingsRowId::remainingRecTime).value(), ui::remainingRecTimeText(info));
  expect("the date and time row (as the editor's clock reads)", settings_->text(ui::SettingsRowId::dateTime).value(),
         ui::dateTimeText(settingsServices_.dateTime.dateTime().value()));

  // The sound pad panel.
  for (int pad = 0; pad < ui::soundPadCount; ++pad) {
    const std::string p = " of pad " + std::to_string(pad);
    const auto files = device.files(pad);
    const auto index = device.assignedIndex(pad);
    // An empty name stands for a pad without an assigned file; the lit button and the selector
    // below are judged by it.
    const std::string assigned = index ? files[static_cast<std::size_t>(*index)].name : std::string();
    const ui::PadButtonView button = soundPad_->padButton(pad).value();
    expect("the lit button" + p, button.enabled, !assigned.empty());
    expect("the blinking button" + p, button.playing, device.padPlaying(pad));
    const ui::FileSelectView file = soundPad_->file(pad).value();
    std::vector<std::string> entries, deviceEntries;
    for (const auto& entry : file.entries) entries.push_back(entry.label);
    // The "none" entry heads the menu only when the pad has files: two files make three entries,
    // no files an empty menu.
    if (!files.empty()) deviceEntries.push_back(std::string(ui::noneAssigned));
    for (const auto& f : files) deviceEntries.push_back(f.name);
    expect("the file menu" + p, entries, deviceEntries);
    // A selector without a value reads as "(none)", which differs even from the empty name of an
    // unassigned pad and is therefore reported.
    expect("the file selector" + p, file.value ? file.value->name() : std::string("(none)"), assigned);
    expect("the play mode" + p, soundPad_->setting(ui::PadSetting::playMode, pad).value(),
           device.setting(ParameterType::soundPadPlayMode, pad));
    expect("the level" + p, soundPad_->setting(ui::PadSetting::level, pad).value(),
           device.setting(ParameterType::soundPadLevel, pad));
    const sim::MidiNote note = device.midiNotes()[static_cast<std::size_t>(pad)];
    expect("the MIDI note" + p, soundPad_->setting(ui::PadSetting::midiNote, pad).value(),
           note.notMapped ? ui::noMidiNote : note.note);
    if (isMax)
      expect("the MIDI clock sync" + p, soundPad_->setting(ui::PadSetting::midiClockSync, pad).value(),
             device.setting(ParameterType::midiClockSyncEnable, pad));
  }
  if (isMax)
    expect("the MIDI clock source", soundPad_->midiClockSource().value(),
           device.setting(ParameterType::midiClockSyncSource));

  // The dialogs still open.
  const std::optional<int> question = device.pendingQuestion();
  // Goes through the whole stack and not just the top, since a covered dialog still has to show
  // the device's values.
  for (const auto& dialog : dialogs_) {
    const std::string name = "the " + dialogName(dialog->kind) + " dialog";
    switch (dialog->kind) {
      case DialogKind::effectParameters: {
        const auto values = dialog->effects->values().value();
        // Both sides are copied into vectors of int, so that they compare and print as the same
        // type.
        expect(name, std::vector<int>(values.begin(), values.end()),
               std::vector<int>(device.efxParams().begin(), device.efxParams().end()));
        break;
      }
      case DialogKind::auxSendPoints: {
        const ui::AuxSendPointView view = dialog->auxSendPoints->view().value();
        // Buses count from 0 here and from 1 in the report, so bus 0 is AUX1. The device's value
        // is found by the row's channel, not by its place in the column.
        for (std::size_t bus = 0; bus < view.columns.size(); ++bus)
          for (const auto& row : view.columns[bus])
            expect(name + "'s " + row.channelLabel + " of AUX" + std::to_string(bus + 1), row.state.code(),
                   device.auxPrePost()[bus].at(static_cast<std::size_t>(row.channel)));
        break;
      }
      case DialogKind::midiCcMapping: {
        if (!midiCcKnown) break;
        std::vector<int> shownNumbers, deviceNumbers;
        for (const auto& item : dialog->midiCcMapping->view().value().items)
          for (const auto& select : item.selects) {
            if (!select) continue;
            shownNumbers.push_back(select->number);
            const auto position = static_cast<std::size_t>(select->position);
            // A position past the end of the device's list becomes -1, so it turns up as a
            // difference instead of being read out of range.
            deviceNumbers.push_back(position < device.midiCcNumbers().size() ? device.midiCcNumbers()[position] : -1);
          }
        expect(name, shownNumbers, deviceNumbers);
        break;
      }
      case DialogKind::sdCardTest: {
        if (dialog->cardPulled) break;
        const auto& state = *dialog->sdCardTest;
        // The full test's question is numbered one above the quick test's. No pending question
        // counts as -1.
        if (state.step() == ui::SdCardTestStep::executionConfirm)
          expect(name + "'s question", providers::kQuestionSdQuickTest + (state.isFull() ? 1 : 0), question.value_or(-1));
        // The test goes on while the user is asked about cancelling, so both steps need it running
        // on the device. Other steps are not compared with the device.
        if (state.step() == ui::SdCardTestStep::testing || state.step() == ui::SdCardTestStep::cancelConfirm)
          expect(name + "'s running test", true, device.testRunning());
        break;
      }
      case DialogKind::resample:
        if (dialog->cardPulled) break;
        expect(name + "'s question", providers::kQuestionResample, question.value_or(-1));
        break;
      case DialogKind::factoryReset:
        expect(name + "'s question", providers::kQuestionFactoryReset, question.value_or(-1));
        break;
      case DialogKind::converting:
        out.push_back(name + " is still open: the answer never came back");
        break;
      // Error, done, file transfer and link notice dialogs show nothing that is compared with the
      // device.
      default:
        break;
    }
  }
  return out;
}

}  // namespace episodes
