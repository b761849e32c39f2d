/*
 * Keeps the state of the simulated device and changes it in two ways: editor requests answer with
 * an Outcome, and the device's own controls return a reason as text when they refuse. Both check
 * their input first, then write the same members, and publish() tells the listener what followed.
 * Delayed effects such as test steps, pad ends, resampling and USB restarts run as timers on
 * clock_, so nothing delayed happens until that clock moves. Work that needs consent is split in
 * two: a request stores question_, and answer() with the same code carries it out. Pads refer to
 * files by name, and assignedIndex() turns the name into a position when it is needed.
 */
#include "sim/device/device.h"

#include <algorithm>
#include <chrono>

namespace sim {
namespace {

using parameter::ParameterType;

// Takes the channel's place in the settings_ key of a setting without channels; real channels
// start at 0, so the two cannot collide.
constexpr int kNoChannel = -1;
constexpr int kQuickTestSteps = 10;
constexpr int kFullTestSteps = 20;
// A full test writes and reads back the whole card at about 25 MB/s.
constexpr std::uint64_t kFullTestBytesPerSecond = 25'000'000;
// Codes that wait for an answer. raiseError() stores a question for 3, 6 and 14; 15 is stored by
// startTest(), which announces it with a time estimate instead of an error event.
constexpr int kQuestionFactoryReset = 3;
constexpr int kQuestionResample = 6;
constexpr int kQuestionQuickTest = 14;
constexpr int kQuestionFullTest = 15;

bool validPad(int pad) { return pad >= 0 && pad < kPadCount; }

// Casts without a check: -1 would become a huge index, so the caller has to rule out negative
// values first.
std::size_t at(int index) { return static_cast<std::size_t>(index); }

std::string defaultFirmware(midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? "0100" : "0111";
}

// Takes year since 2000, month, day, hour, minute and second. None for a date the calendar lacks:
// {23, 2, 29, …} fails, {24, 2, 29, …} passes. The time of day is not checked here; setDateTime()
// does that.
std::optional<std::chrono::sys_seconds> toTime(const std::array<int, 6>& t) {
  using namespace std::chrono;
  const year_month_day date{year{2000 + t[0]}, month{static_cast<unsigned>(t[1])},
                            day{static_cast<unsigned>(t[2])}};
  if (!date.ok()) return std::nullopt;
  return sys_days{date} + hours{t[3]} + minutes{t[4]} + seconds{t[5]};
}

std::string padText(int pad) { return "pad " + std::to_string(pad); }

}  // namespace

Device::Device(DeviceConfig config) : Device(std::move(config), builtInCardContents()) {}

// Members initialize in the order the class declares them, and config_ comes before clock_,
// firmware_ and card_. Those read config_, because the parameter has been moved from by then.
Device::Device(DeviceConfig config, CardContents card)
    : config_(std::move(config)),
      clock_(config_.clock ? *config_.clock : timeline_),
      firmware_(config_.firmware.value_or(defaultFirmware(config_.model))),
      contents_(std::move(card)),
      card_(config_.card) {
  // The order matters beyond display: FileRef indexes are positions in these lists, and
  // finishResampling() finds its insertion place by binary search, which needs them sorted by
  // name.
  for (auto& files : contents_.pads) {
    std::stable_sort(files.begin(), files.end(),
                     [](const AudioFile& a, const AudioFile& b) { return a.name < b.name; });
  }
  // The name is kept rather than the index, because an index shifts when a resampled copy is
  // inserted before it. A pad without a playable file stays unassigned.
  for (int pad = 0; pad < kPadCount; ++pad) {
    for (const auto& f : contents_.pads[at(pad)]) {
      if (problemOf(f) == FileProblem::none) {
        assigned_[at(pad)] = f.name;
        break;
      }
    }
  }
  // Has to come before resetToFactory(), which copies these defaults into midiCcNumbers_; the
  // other way round that list would start empty.
  midiCcDefaults_ = defaultMidiCcNumbers(config_.model);
  resetToFactory();
}

// Without a listener the event is dropped; the state change behind it stands either way.
void Device::publish(DeviceEvent event) {
  if (onEvent_) onEvent_(event);
}

// Restores settings, MIDI notes, CC numbers, effect parameters and aux send points, and publishes
// nothing. The card's files, the pads' assignments, the firmware text and the date are left as
// they are.
void Device::resetToFactory() {
  settings_.clear();
  for (const auto& limits : allSettings()) {
    // A setting that is not stored, or that this model lacks, gets no entry, so setting() reads it
    // as 0.
    if (!limits.stored || !findSetting(limits.type, config_.model)) continue;
    if (limits.channels == 0) {
      settings_[{limits.type.code(), kNoChannel}] = limits.defaultValue;
    } else {
      for (int ch = 0; ch < limits.channels; ++ch) settings_[{limits.type.code(), ch}] = limits.defaultValue;
    }
  }
  midiCcNumbers_ = midiCcDefaults_;
  for (int pad = 0; pad < kPadCount; ++pad) midiNotes_[at(pad)] = MidiNote{kDefaultPadNotes[at(pad)], false};
  for (int i = 0; i < kEfxParamCount; ++i) efxParams_[at(i)] = efxParamRange(i).defaultValue;
  // Sizes each bus's list to the model's channel count; the bounds checks in setAuxPrePost() and
  // setAuxPrePostOnDevice() rely on that size.
  for (int bus = 0; bus < kAuxBusCount; ++bus) {
    auxPrePost_[at(bus)] = std::vector<int>(at(config_.model.channelCount()), defaultAuxPrePost(bus));
  }
}

// Looks up without inserting. Asking for a per-channel setting without a channel also gives 0,
// since its entries are stored under channel numbers and not under kNoChannel.
int Device::setting(ParameterType type, std::optional<int> channel) const {
  const auto found = settings_.find({type.code(), channel.value_or(kNoChannel)});
  return found == settings_.end() ? 0 : found->second;
}

// Returns the reason for a refusal, so none means the value is fine. The channel must be absent
// for a setting without channels and present for one with them: with 4 channels, 0 to 3 pass,
// while 4 or no channel is refused.
std::optional<std::string> Device::validate(ParameterType type, std::optional<int> channel,
                                            int value) const {
  const auto limits = findSetting(type, config_.model);
  if (!limits) return "the " + std::string(config_.model.name()) + " has no " + std::string(type.name());
  if (limits->channels == 0 && channel) return std::string(type.name()) + " has no channel";
  if (limits->channels > 0 && (!channel || *channel < 0 || *channel >= limits->channels)) {
    return std::string(type.name()) + " needs a channel 0 to " + std::to_string(limits->channels - 1);
  }
  if (value < limits->min || value > limits->max) {
    return std::string(type.name()) + " takes " + std::to_string(limits->min) + " to " +
           std::to_string(limits->max);
  }
  return std::nullopt;
}

// Writes without checking, so callers validate first.
void Device::store(ParameterType type, std::optional<int> channel, int value) {
  // Read before the write, because only a move into or out of value 1 switches file transfer mode:
  // 0 to 1 lends the card, 1 to 0 takes it back, and 1 to 1 does nothing, so the card is not lent
  // twice.
  const int before = setting(type, channel);
  settings_[{type.code(), channel.value_or(kNoChannel)}] = value;
  if (type == ParameterType::sdCardReaderMode && (before == 1) != (value == 1)) fileTransferModeChanged(value == 1);
}

void Device::fileTransferModeChanged(bool on) {
  if (medium_ == nullptr) return;
  if (on) {
    medium_->lend();
    return;
  }
  auto contents = medium_->takeBack();
  // None means the card's contents are as before, so lists and assignments stay.
  if (!contents) return;
  for (auto& files : contents->pads) {
    std::stable_sort(files.begin(), files.end(), [](const AudioFile& a, const AudioFile& b) { return a.name < b.name; });
  }
  // Replaced before the assignments are checked, because assignedIndex() searches contents_ for
  // each pad's file name.
  contents_ = std::move(*contents);
  // A pad keeps its file by name while the card still has it.
  for (int pad = 0; pad < kPadCount; ++pad) {
    if (assigned_[at(pad)] && !assignedIndex(pad)) {
      stopPlaying(pad);
      assigned_[at(pad)].reset();
    }
  }
}

// The device error for a missing (13) or invalid (16) card. A write-protected card passes, as it
// can still be read; startTest() and startRecording() refuse it themselves because they write.
std::optional<int> Device::refusalOfCardUse() const {
  if (!card_) return 13;
  if (*card_ == CardKind::invalid) return 16;
  return std::nullopt;
}

// --- Editor requests ---------------------------------------------------------

Outcome Device::changeSetting(ParameterType type, std::optional<int> channel, int value) {
  // The editor learns only that the request was refused; the reason's text is for set(), which
  // returns it.
  if (validate(type, channel, value)) return Outcome::refused;
  if (type == ParameterType::recorderMode && recording()) {
    raiseError(10);
    return Outcome::refused;
  }
  // Checks come before the pads are stopped, so a refused switch leaves them playing. Once in the
  // mode, pressPad() refuses new presses.
  if (type == ParameterType::sdCardReaderMode && value == 1) {
    if (recording()) {
      raiseError(0);
      return Outcome::refused;
    }
    if (const auto error = refusalOfCardUse()) {
      raiseError(*error);
      return Outcome::refused;
    }
    stopAllPads();
  }
  // The channel is the pad number. This returns before store(), so a press is acted on and not
  // kept as a setting.
  if (type == ParameterType::soundPadPlayBtn) {
    // A press the device cannot act on (no file, …) is still a valid button press.
    (void)(value == 1 ? pressPad(*channel) : releasePad(*channel));
    return Outcome::accepted;
  }
  if (type == ParameterType::sdCardQuickTest || type == ParameterType::sdCardFullTest) {
    const SdTest kind = type == ParameterType::sdCardQuickTest ? SdTest::quick : SdTest::full;
    // Accepted here means that the question was asked; the test itself starts in answer() when the
    // editor says yes.
    if (value == 1) return startTest(kind);
    stopTest(kind);
    return Outcome::accepted;
  }
  store(type, channel, value);
  // Sent for entering and for leaving the mode, and also when the value was already set.
  if (type == ParameterType::sdCardReaderMode) scheduleSettingsConfirmation();
  // The device restarts its USB audio interface even for the mode it already has.
  if (type == ParameterType::usbAudioIFMode) scheduleUsbRestart();
  return Outcome::accepted;
}

Outcome Device::setDateTime(int year, int month, int day, int hour, int minute, int second) {
  const std::array<int, 6> t{year, month, day, hour, minute, second};
  // The ranges are tested before toTime(), which then only has to catch days a month lacks, such
  // as 31 April.
  if (year < 0 || year > 99 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || month < 1 || month > 12 || day < 1 || day > 31 || !toTime(t)) {
    return Outcome::refused;
  }
  dateTime_ = t;
  // Belongs with dateTime_: dateTime() adds the time passed since this moment to the value set.
  dateTimeSetAt_ = now();
  return Outcome::accepted;
}

Outcome Device::assignFile(int pad, const std::optional<FileRef>& file) {
  if (!validPad(pad)) return Outcome::refused;
  // Handled before the card check, so a pad can be unassigned with no card in the slot.
  if (!file) {
    stopPlaying(pad);
    assigned_[at(pad)].reset();
    return Outcome::accepted;
  }
  if (const auto error = refusalOfCardUse()) {
    raiseError(*error);
    return Outcome::refused;
  }
  const auto& list = contents_.pads[at(pad)];
  const AudioFile* chosen = nullptr;
  // Index and name must agree. If "b.wav" was at 1 and a new file has pushed it to 2, the entry at
  // 1 has another name and the search below finds it. The sign is tested before the cast in at().
  if (file->index >= 0 && at(file->index) < list.size() && list[at(file->index)].name == file->name) {
    chosen = &list[at(file->index)];
  } else {
    // The list changed since the editor read it: the name still finds the file.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const AudioFile& f) { return f.name == file->name; });
    if (found != list.end()) chosen = &*found;
  }
  if (!chosen) return Outcome::refused;
  const FileProblem problem = problemOf(*chosen);
  // Stored directly rather than through raiseError(), which would keep neither pad nor file;
  // finishResampling() needs both. The request is refused for now, and the assignment follows from
  // the answer.
  if (problem == FileProblem::needsResampling) {
    question_ = Question{kQuestionResample, pad, chosen->name};
    publish(event::ErrorRaised{kQuestionResample});
    return Outcome::refused;
  }
  if (problem != FileProblem::none) {
    raiseError(errorCodeOf(problem));
    return Outcome::refused;
  }
  // Assigning the file the pad already has does not interrupt it; a different file stops the old
  // one.
  if (assigned_[at(pad)] != chosen->name) stopPlaying(pad);
  assigned_[at(pad)] = chosen->name;
  return Outcome::accepted;
}

Outcome Device::setMidiNote(int pad, int note, int notMapped) {
  if (!validPad(pad) || note < 0 || note > 127 || notMapped < 0 || notMapped > 1) return Outcome::refused;
  // An unmapped pad holds note 0 whatever was sent, though the note sent must still be 0 to 127.
  // Mapping pad 1 to 60 while pad 0 has 60 leaves pad 0 unmapped.
  midiNotes_[at(pad)] = MidiNote{notMapped == 1 ? 0 : note, notMapped == 1};
  if (notMapped == 0) {
    // A note triggers one pad only.
    for (int other = 0; other < kPadCount; ++other) {
      auto& n = midiNotes_[at(other)];
      if (other != pad && !n.notMapped && n.note == note) n = MidiNote{0, true};
    }
  }
  return Outcome::accepted;
}

Outcome Device::setMidiCcNumbers(const std::vector<int>& numbers) {
  // The whole list is taken or none of it: length and values are checked before anything is
  // written, which keeps the list at the length setMidiCcNumberOnDevice() indexes by.
  if (static_cast<int>(numbers.size()) != config_.model.midiCcNumberCount()) return Outcome::refused;
  if (std::any_of(numbers.begin(), numbers.end(), [](int n) { return n < 0 || n > 127; })) {
    return Outcome::refused;
  }
  midiCcNumbers_ = numbers;
  return Outcome::accepted;
}

Outcome Device::setEfxParam(int efxNumber, int paramNumber, int value) {
  if (efxNumber < 0 || efxNumber > 4 || paramNumber < 0 || paramNumber > 1) return Outcome::refused;
  // Two parameters for each of five effects in one row: effect 3, parameter 1 is position 7, and
  // the last is 4 * 2 + 1 = 9.
  const int position = efxNumber * 2 + paramNumber;
  const EfxParamRange range = efxParamRange(position);
  // A value out of range is pulled to the nearest limit and accepted, whereas
  // setEfxParamOnDevice() refuses it.
  efxParams_[at(position)] = std::clamp(value, range.min, range.max);
  return Outcome::accepted;
}

Outcome Device::setAuxPrePost(int channel, int bus, int state) {
  if (channel < 0 || channel >= config_.model.channelCount() || bus < 0 || bus >= kAuxBusCount ||
      state < 0 || state > 1) {
    return Outcome::refused;
  }
  // Stored by bus first, then channel, while the arguments come channel first;
  // setAuxPrePostOnDevice() takes them the other way round.
  auxPrePost_[at(bus)][at(channel)] = state;
  return Outcome::accepted;
}

Outcome Device::requestFactoryReset() {
  if (recording()) {
    raiseError(2);
    return Outcome::refused;
  }
  // Only asks. The reset happens when answer() gets option 1 for this question.
  raiseError(kQuestionFactoryReset);
  return Outcome::accepted;
}

Outcome Device::keepAlive() {
  ++keepAlives_;
  return Outcome::accepted;
}

Outcome Device::answer(int question, int option) {
  // An answer counts only for the question now waiting, so a late or repeated one is refused.
  if (!question_ || question_->code != question) return Outcome::refused;
  const int maxOption = question == kQuestionResample ? 2 : 1;
  // An option out of range leaves the question waiting, so the editor can answer again.
  if (option < 0 || option > maxOption) return Outcome::refused;
  // Copied before the reset, because resampling still needs the pad and file name when its timer
  // fires.
  const Question asked = *question_;
  question_.reset();
  const bool yes = option == 1;
  switch (question) {
    case kQuestionFactoryReset:
      if (yes) resetToFactory();
      return Outcome::accepted;
    case kQuestionQuickTest:
    case kQuestionFullTest:
      if (yes) {
        // Audio output stops during the test.
        stopAllPads();
        // test_ has to exist before the timer is set, since the timer's id is kept in it for
        // stopTest() and removeCard() to cancel. The first progress comes after one full step, not
        // at once.
        test_ = RunningTest{question == kQuestionQuickTest ? SdTest::quick : SdTest::full};
        const Millis step = question == kQuestionQuickTest ? config_.timings.quickTestStepMs
                                                           : config_.timings.fullTestStepMs;
        test_->timer = clock_.after(step, [this] { runTestStep(); });
      }
      return Outcome::accepted;
    case kQuestionResample:
      if (option == 0) return Outcome::accepted;
      // Completion is published even if finishResampling() found nothing to do, for instance
      // because the card was removed meanwhile; the deferred answer would otherwise stay
      // unacknowledged.
      clock_.after(config_.timings.resampleMs, [this, asked, option] {
        finishResampling(asked, option == 2);
        publish(event::AnswerCompleted{kQuestionResample});
      });
      return Outcome::deferred;
    default:
      return Outcome::accepted;
  }
}

Outcome Device::reportAppVersion(const std::array<int, 4>& version) {
  if (config_.minimumAppVersion && version < *config_.minimumAppVersion) {
    raiseError(5);
    return Outcome::refused;
  }
  appVersion_ = version;
  return Outcome::accepted;
}

// --- SD card tests ------------------------------------------------------------

Outcome Device::startTest(SdTest kind) {
  // Refused without a device error when a test already runs or the computer has the card.
  if (test_ || setting(ParameterType::sdCardReaderMode) == 1) return Outcome::refused;
  // The first reason that applies wins, recording before the card's state. Write protection counts
  // here because the test writes to the card.
  std::optional<int> error;
  if (recording()) {
    error = 12;
  } else if (!card_) {
    error = 13;
  } else if (*card_ == CardKind::invalid) {
    error = 16;
  } else if (*card_ == CardKind::writeProtected) {
    error = 17;
  }
  if (error) {
    raiseError(*error);
    return Outcome::refused;
  }
  if (kind == SdTest::quick) {
    raiseError(kQuestionQuickTest);
  } else {
    question_ = Question{kQuestionFullTest, -1, {}};
    // Twice the capacity, for writing and reading back. For 31,914,983,424 bytes that is 2553
    // seconds, reported as 0 hours 42 minutes; hours stop at 127.
    const std::uint64_t seconds = config_.cardCapacityBytes * 2 / kFullTestBytesPerSecond;
    publish(event::TestTimeEstimated{static_cast<int>(std::min<std::uint64_t>(seconds / 3600, 127)),
                                  static_cast<int>(seconds % 3600 / 60)});
  }
  return Outcome::accepted;
}

void Device::stopTest(SdTest kind) {
  // Stopping one kind leaves a running test of the other kind alone. A stopped test publishes no
  // TestFinished.
  if (test_ && test_->kind == kind) {
    clock_.cancel(test_->timer);
    test_.reset();
  }
  const int code = kind == SdTest::quick ? kQuestionQuickTest : kQuestionFullTest;
  // Also withdraws a question not yet answered, so a later yes cannot start the stopped test.
  if (question_ && question_->code == code) question_.reset();
}

void Device::runTestStep() {
  if (!test_) return;
  RunningTest& t = *test_;
  const int steps = t.kind == SdTest::quick ? kQuickTestSteps : kFullTestSteps;
  ++t.step;
  // Write load in percent of what the card can take: steady on average, with peaks.
  const int average = 8 + (t.step * 5) % 7;
  // The remainders keep average within 8 to 14 and the peak within 20 to 57. Step 1 gives average
  // 13 and peak 57; step 2 gives 11 and 56, and max stays 57.
  t.max = std::max(t.max, 20 + (t.step * 37) % 38);
  // Copied out because t refers into test_, which the last step empties before the events go out.
  const SdTest kind = t.kind;
  // Progress in percent: step 3 of a full test's 20 gives 15.
  const int value = t.step * 100 / steps;
  const int max = t.max;
  if (t.step < steps) {
    const Millis step = kind == SdTest::quick ? config_.timings.quickTestStepMs : config_.timings.fullTestStepMs;
    t.timer = clock_.after(step, [this] { runTestStep(); });
  } else {
    // Emptied before publishing, so testRunning() is already false when the listener hears of 100
    // %. An empty test_ then leads to TestFinished below.
    test_.reset();
  }
  publish(event::TestProgressed{kind, value, average, max});
  if (!test_) publish(event::TestFinished{kind, testsPass_});
}

// --- Resampling ---------------------------------------------------------------

void Device::finishResampling(const Question& asked, bool createNew) {
  // Time has passed since the answer, so the card and the file are checked again. A question
  // raised through raiseError() has pad -1 and ends here.
  if (!validPad(asked.pad) || refusalOfCardUse()) return;
  auto& list = contents_.pads[at(asked.pad)];
  const auto found = std::find_if(list.begin(), list.end(), [&](const AudioFile& f) { return f.name == asked.file; });
  if (found == list.end()) return;
  if (!createNew) {
    *found = resampledTo48k(*found);
    assigned_[at(asked.pad)] = found->name;
    return;
  }
  AudioFile created = resampledTo48k(*found);
  // Splits at the last dot: "kick.wav" gives "kick" and ".wav", so the copy is "kick_48k.wav". A
  // name without a dot has no extension.
  const auto dot = asked.file.rfind('.');
  const std::string stem = dot == std::string::npos ? asked.file : asked.file.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : asked.file.substr(dot);
  const auto taken = [&](const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const AudioFile& f) { return f.name == name; });
  };
  created.name = stem + "_48k" + ext;
  // Counts up from 2 until the name is free: "kick_48k_2.wav", then "kick_48k_3.wav".
  for (int n = 2; taken(created.name); ++n) created.name = stem + "_48k_" + std::to_string(n) + ext;
  const auto place = std::upper_bound(list.begin(), list.end(), created,
                                      [](const AudioFile& a, const AudioFile& b) { return a.name < b.name; });
  // Inserting at the sorted place keeps the list in name order. Later files move up by one and
  // found is no longer valid, so the name below comes from created.
  list.insert(place, created);
  assigned_[at(asked.pad)] = created.name;
}

// --- Modes --------------------------------------------------------------------

void Device::scheduleSettingsConfirmation() {
  clock_.after(config_.timings.fileTransferConfirmMs, [this] { publish(event::SettingsConfirmed{}); });
}

void Device::scheduleUsbRestart() {
  // The second timer is set when the first fires, so with the default timings the ports come back
  // 2100 ms after the change.
  clock_.after(config_.timings.usbRestartDelayMs, [this] {
    publish(event::UsbAudioRestart{false});
    clock_.after(config_.timings.usbRestartMs, [this] { publish(event::UsbAudioRestart{true}); });
  });
}

// --- The device's own controls ------------------------------------------------

ActionError Device::set(ParameterType type, std::optional<int> channel, int value) {
  if (auto why = validate(type, channel, value)) return why;
  // The lookup cannot be empty here, because validate() has just found the type for this model.
  if (!findSetting(type, config_.model)->stored) {
    return std::string(type.name()) + " is an action, not a setting";
  }
  if (type == ParameterType::recorderMode && recording()) return "recording is in progress";
  if (type == ParameterType::sdCardReaderMode && value == 1) {
    if (recording()) return "recording is in progress";
    if (refusalOfCardUse()) return "no usable SD card";
    stopAllPads();
  }
  store(type, channel, value);
  // Reports the change itself; the confirming dump that changeSetting() schedules for file
  // transfer mode is not sent from here.
  publish(event::SettingChanged{type, channel, value});
  if (type == ParameterType::usbAudioIFMode) scheduleUsbRestart();
  return std::nullopt;
}

ActionError Device::setEfxParamOnDevice(int position, int value, Report report) {
  if (position < 0 || position >= kEfxParamCount) return "effect parameter positions are 0 to 9";
  const EfxParamRange range = efxParamRange(position);
  if (value < range.min || value > range.max) {
    return "effect parameter " + std::to_string(position) + " takes " + std::to_string(range.min) +
           " to " + std::to_string(range.max);
  }
  efxParams_[at(position)] = value;
  publish(event::EfxParamChanged{position, report});
  return std::nullopt;
}

ActionError Device::setAuxPrePostOnDevice(int bus, int channel, int state, Report report) {
  if (bus < 0 || bus >= kAuxBusCount) return "aux buses are 0 to 2";
  if (channel < 0 || channel >= config_.model.channelCount()) {
    return "channels are 0 to " + std::to_string(config_.model.channelCount() - 1);
  }
  if (state < 0 || state > 1) return "an aux send point is pre (0) or post (1)";
  auxPrePost_[at(bus)][at(channel)] = state;
  publish(event::AuxPrePostChanged{bus, channel, report});
  return std::nullopt;
}

ActionError Device::setMidiNoteOnDevice(int pad, std::optional<int> note) {
  if (!validPad(pad)) return "pads are 0 to 3";
  if (note && (*note < 0 || *note > 127)) return "MIDI notes are 0 to 127";
  (void)setMidiNote(pad, note.value_or(0), note ? 0 : 1);
  publish(event::MidiNoteChanged{pad});
  return std::nullopt;
}

ActionError Device::setMidiCcNumberOnDevice(int position, int number) {
  if (position < 0 || position >= config_.model.midiCcNumberCount()) {
    return "MIDI CC positions are 0 to " + std::to_string(config_.model.midiCcNumberCount() - 1);
  }
  if (number < 0 || number > 127) return "CC numbers are 0 (not mapped) to 127";
  // A number controls one parameter only.
  if (number != 0) std::replace(midiCcNumbers_.begin(), midiCcNumbers_.end(), number, 0);
  // Written after the number was cleared elsewhere, so giving a position its own number again
  // works. With {7, 10}, setting position 1 to 7 gives {0, 7}. Number 0 is exempt, as several
  // positions may be unmapped.
  midiCcNumbers_[at(position)] = number;
  publish(event::MidiCcNumbersChanged{});
  return std::nullopt;
}

ActionError Device::assignFileOnDevice(int pad, std::optional<int> index) {
  if (!validPad(pad)) return "pads are 0 to 3";
  if (index) {
    if (refusalOfCardUse()) return "no usable SD card";
    const auto& list = contents_.pads[at(pad)];
    if (*index < 0 || at(*index) >= list.size()) {
      return padText(pad) + " has " + std::to_string(list.size()) + " files";
    }
    const AudioFile& f = list[at(*index)];
    // A file that needs resampling is refused like one with another problem; the question is asked
    // only for the editor's assignFile().
    if (problemOf(f) != FileProblem::none) {
      return f.name + " cannot be played (device error " + std::to_string(errorCodeOf(problemOf(f))) + ")";
    }
    if (assigned_[at(pad)] != f.name) stopPlaying(pad);
    assigned_[at(pad)] = f.name;
  } else {
    stopPlaying(pad);
    assigned_[at(pad)].reset();
  }
  publish(event::FileAssigned{pad});
  return std::nullopt;
}

ActionError Device::pressPad(int pad) {
  if (!validPad(pad)) return "pads are 0 to 3";
  // Null also when the card is missing or invalid, so this covers the card check too.
  const AudioFile* f = assignedFile(pad);
  if (!f) return padText(pad) + " has no file";
  if (setting(ParameterType::sdCardReaderMode) == 1) return "the device is in file transfer mode";
  if (test_) return "an SD card test is running";
  // At least 1, because startPlaying() reads 0 as no end: an empty one-shot file would otherwise
  // play until stopped.
  const Millis length = std::max<Millis>(f->lengthMs, 1);
  switch (setting(ParameterType::soundPadPlayMode, pad)) {
    case 1:  // loop: until released
      startPlaying(pad, 0);
      break;
    default:  // one-shot: the whole file, whatever the button does; hold: until released or the end
      startPlaying(pad, length);
      break;
  }
  return std::nullopt;
}

ActionError Device::releasePad(int pad) {
  if (!validPad(pad)) return "pads are 0 to 3";
  // In mode 0 the file plays to its end, so letting go changes nothing.
  if (setting(ParameterType::soundPadPlayMode, pad) != 0) stopPlaying(pad);
  return std::nullopt;
}

// A stopAfter of 0 sets no timer, and the pad plays until stopPlaying() is called.
void Device::startPlaying(int pad, Millis stopAfter) {
  // Drops the timer of an earlier press. A 3000 ms file pressed again after 2000 ms then ends at
  // 5000, not at 3000. The second press publishes no event, as the pad was already playing.
  clock_.cancel(playTimers_[at(pad)]);
  playTimers_[at(pad)] = 0;
  if (stopAfter > 0) playTimers_[at(pad)] = clock_.after(stopAfter, [this, pad] { stopPlaying(pad); });
  if (!playing_[at(pad)]) {
    playing_[at(pad)] = true;
    publish(event::PadStateChanged{pad, true});
  }
}

// Can be called for a silent pad: the event goes out only when the pad was playing. Cancelling the
// timer keeps an old end from cutting off a later press.
void Device::stopPlaying(int pad) {
  clock_.cancel(playTimers_[at(pad)]);
  playTimers_[at(pad)] = 0;
  if (playing_[at(pad)]) {
    playing_[at(pad)] = false;
    publish(event::PadStateChanged{pad, false});
  }
}

void Device::stopAllPads() {
  for (int pad = 0; pad < kPadCount; ++pad) stopPlaying(pad);
}

void Device::raiseError(int code) {
  // A new question replaces one still waiting. Other codes are only shown and leave the waiting
  // question in place.
  if (code == kQuestionFactoryReset || code == kQuestionResample || code == kQuestionQuickTest) {
    question_ = Question{code, -1, {}};
  }
  publish(event::ErrorRaised{code});
}

ActionError Device::insertCard(CardKind kind) {
  if (card_) return "a card is already in the slot";
  card_ = kind;
  publish(event::CardInsertionChanged{true});
  return std::nullopt;
}

ActionError Device::removeCard() {
  if (!card_) return "there is no card in the slot";
  // Ends the recording as if it had been stopped, so what was recorded up to now stays counted as
  // used space.
  if (recording()) commitRecording();
  stopAllPads();
  if (test_) {
    clock_.cancel(test_->timer);
    test_.reset();
  }
  // The other questions are about the card and lose their point without it; a factory reset can
  // still be answered.
  if (question_ && question_->code != kQuestionFactoryReset) question_.reset();
  // contents_ and the assignments stay, so the same files are back after insertCard(). Cleared
  // before the event, so a listener reading sdCard() sees an empty slot.
  card_.reset();
  publish(event::CardInsertionChanged{false});
  return std::nullopt;
}

ActionError Device::startRecording() {
  if (recording()) return "already recording";
  if (refusalOfCardUse()) return "no usable SD card";
  // The dereference relies on the check above, which has ruled out an empty slot.
  if (*card_ == CardKind::writeProtected) return "the SD card is write-protected";
  if (setting(ParameterType::sdCardReaderMode) == 1) return "the device is in file transfer mode";
  if (test_) return "an SD card test is running";
  recordingSince_ = now();
  return std::nullopt;
}

ActionError Device::stopRecording() {
  if (!recording()) return "not recording";
  commitRecording();
  return std::nullopt;
}

void Device::commitRecording() {
  // Must come before the reset, since usedBytes() counts the running recording only while
  // recordingSince_ is set. With 100 bytes of files, 20 recorded earlier and 5 now, 125 - 100
  // makes the new total 25.
  recordedBytes_ = usedBytes() - contents_.usedBytes();
  recordingSince_.reset();
}

// --- State --------------------------------------------------------------------

bool Device::padPlaying(int pad) const { return validPad(pad) && playing_[at(pad)]; }

std::vector<AudioFile> Device::files(int pad) const {
  if (!validPad(pad) || refusalOfCardUse()) return {};
  return contents_.pads[at(pad)];
}

// Searches by name at each call, so the index fits the list as it is now. None also when the named
// file is no longer there.
std::optional<int> Device::assignedIndex(int pad) const {
  if (!validPad(pad) || !assigned_[at(pad)] || refusalOfCardUse()) return std::nullopt;
  const auto& list = contents_.pads[at(pad)];
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == *assigned_[at(pad)]) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Points into contents_, so it must not be kept across a change to the pad's list.
const AudioFile* Device::assignedFile(int pad) const {
  const auto index = assignedIndex(pad);
  return index ? &contents_.pads[at(pad)][at(*index)] : nullptr;
}

std::uint64_t Device::recordingBytesPerSecond() const {
  // 24-bit 48 kHz tracks: every channel plus the stereo mix, or the stereo mix alone.
  const int tracks = setting(ParameterType::recorderMode) == 0 ? config_.model.channelCount() + 2 : 2;
  // Three bytes a sample: the stereo mix alone makes 2 * 48000 * 3 = 288,000 bytes a second. The
  // result is never 0, which sdCard() needs to divide by it.
  return static_cast<std::uint64_t>(tracks) * 48000 * 3;
}

std::uint64_t Device::usedBytes() const {
  std::uint64_t used = contents_.usedBytes() + recordedBytes_;
  if (recordingSince_) {
    // Multiplied before dividing, so parts of a second count: 1500 ms at 288,000 bytes a second
    // add 432,000. The rate holds for the whole recording because changeSetting() and set() refuse
    // a new recorder mode meanwhile.
    used += recordingBytesPerSecond() * static_cast<std::uint64_t>(now() - *recordingSince_) / 1000;
  }
  // The cap keeps the subtraction in sdCard() from wrapping below zero when a recording outgrows
  // the card.
  return std::min(used, config_.cardCapacityBytes);
}

SdCardStatus Device::sdCard() const {
  if (!card_) return SdCardStatus{0, 0, 0, 0, 0, 0};
  if (*card_ == CardKind::invalid) return SdCardStatus{2, 0, 0, 0, 0, 0};
  const std::uint64_t used = usedBytes();
  // Seconds left at the current recorder mode's rate: 1,080,000,000 free bytes at 288,000 a second
  // are 3750 seconds, shown as 1 hour, 2 minutes, 30 seconds. A write-protected card is reported
  // as usable too.
  const std::uint64_t remaining = (config_.cardCapacityBytes - used) / recordingBytesPerSecond();
  return SdCardStatus{1, static_cast<int>(std::min<std::uint64_t>(remaining / 3600, 9999)),
                      static_cast<int>(remaining % 3600 / 60), static_cast<int>(remaining % 60), used,
                      config_.cardCapacityBytes};
}

std::optional<int> Device::pendingQuestion() const {
  if (!question_) return std::nullopt;
  return question_->code;
}

std::optional<std::array<int, 6>> Device::dateTime() const {
  if (!dateTime_) return std::nullopt;
  using namespace std::chrono;
  const auto start = toTime(*dateTime_);
  if (!start) return std::nullopt;
  // Whole seconds on the device's clock since the date was set. Set to 31 December 2024, 23:59:50,
  // it reads {25, 1, 1, 0, 0, 5} after 15 seconds.
  const sys_seconds t = *start + seconds{(now() - dateTimeSetAt_) / 1000};
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss time{t - day};
  // The year goes back to two digits, so the year after 99 reads as 0.
  return std::array<int, 6>{(static_cast<int>(date.year()) % 100), static_cast<int>(static_cast<unsigned>(date.month())),
                            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                            static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

}  // namespace sim
