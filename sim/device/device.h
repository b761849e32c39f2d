#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "models/midi/identity.h"
#include "models/parameter/parameter_type.h"
#include "sim/device/audio_file.h"
#include "sim/device/settings.h"
#include "sim/device/timeline.h"

namespace sim {

// How the device's clocks run. All in virtual milliseconds.
struct DeviceTimings {
  Millis fileTransferConfirmMs = 300;  // file transfer mode switched → the confirming dump
  Millis usbRestartDelayMs = 100;      // audio interface mode changed → the ports go
  Millis usbRestartMs = 2000;          // … and come back this much later
  Millis resampleMs = 1500;            // converting a file to 48 kHz
  Millis quickTestStepMs = 1000;       // quick test: 10 steps of 10 %
  Millis fullTestStepMs = 1500;        // full test: 20 steps of 5 % (faster than its estimate)
};

enum class CardKind { usable, invalid, writeProtected };

struct DeviceConfig {
  midi::DeviceType model = midi::DeviceType::mirel;
  // The 4 characters of the identity reply; none: "0111" for a Mirel, "0100" for a MirelMax.
  std::optional<std::string> firmware;
  std::optional<CardKind> card = CardKind::usable;  // none: no card in the slot
  std::uint64_t cardCapacityBytes = 31'914'983'424;  // a 32 GB card
  // The device refuses an editor older than this (device error 5); none: any version.
  std::optional<std::array<int, 4>> minimumAppVersion;
  DeviceTimings timings;
  // The clock the device's timers run on; none: its own timeline, moved by advance().
  // A clock given here must outlive the device.
  Clock* clock = nullptr;
};

enum class SdTest { quick, full };

// How the device reports a change made on its own controls where it has two ways.
enum class Report { advPatchData, parameterChange };

// What the device tells the editor on its own. The device raises these for changes
// made on its own controls and for everything that follows from a request (a question,
// test progress, a pad that stops playing); a change the editor asked for is only
// acknowledged, never reported back.
namespace event {
struct SettingChanged {            // a one-byte or per-channel setting
  parameter::ParameterType type;
  std::optional<int> channel;
  int value;
};
struct FileAssigned { int pad; };  // the pad's file assignment changed
struct MidiNoteChanged { int pad; };
struct MidiCcNumbersChanged {};
struct EfxParamChanged { int position; Report report; };
struct AuxPrePostChanged { int bus; int channel; Report report; };
struct PadStateChanged { int pad; bool playing; };
struct ErrorRaised { int code; };  // device errors and questions (3, 6, 14)
struct CardInsertionChanged { bool inserted; };
struct TestTimeEstimated { int hours; int minutes; };  // the full test's question
struct TestProgressed { SdTest test; int value; int average; int max; };
struct TestFinished { SdTest test; bool passed; };
struct SettingsConfirmed {};       // the device sends its global setting dump
struct AnswerCompleted { int question; };  // a deferred answer is done: acknowledge it now
struct UsbAudioRestart { bool portsBack; };  // the USB ports go away / come back
}  // namespace event

using DeviceEvent =
    std::variant<event::SettingChanged, event::FileAssigned, event::MidiNoteChanged,
                 event::MidiCcNumbersChanged, event::EfxParamChanged, event::AuxPrePostChanged,
                 event::PadStateChanged, event::ErrorRaised, event::CardInsertionChanged,
                 event::TestTimeEstimated, event::TestProgressed, event::TestFinished,
                 event::SettingsConfirmed, event::AnswerCompleted, event::UsbAudioRestart>;

// The device's answer to an editor request: acknowledged, refused (error
// acknowledgement; any device error goes out as an event after it), or deferred
// (acknowledged later, with event::AnswerCompleted).
enum class Outcome { accepted, refused, deferred };

// Why the device did not do what its own controls asked, or none when it did.
using ActionError = std::optional<std::string>;

// A file as the editor names it when it assigns one: its index in the pad's list and
// its name (UTF-8).
struct FileRef {
  int index;
  std::string name;
};

// The SD card slot as the editor's SD card request reads it.
struct SdCardStatus {
  int status;  // 0 no card, 1 usable, 2 invalid
  int hours;   // remaining recording time
  int minutes;
  int seconds;
  std::uint64_t usedBytes;
  std::uint64_t totalBytes;
};

struct MidiNote {
  int note;  // 0–127 (0 when not mapped)
  bool notMapped;
  bool operator==(const MidiNote&) const = default;
};

// What happens to the device's card in file transfer mode: the card becomes the
// computer's (mirel-sim gives a card image to the USB card reader of a gadget; a test
// gives a card of its own), and comes back, perhaps changed. Called on the device's
// thread, from the call that switched the mode.
class CardMedium {
 public:
  virtual ~CardMedium() = default;
  // The device entered file transfer mode: the computer has the card now.
  virtual void lend() = 0;
  // The device left it: the card's contents as they are now, which the device reads
  // again (its pads' lists, its used space); none: as before.
  virtual std::optional<CardContents> takeBack() = 0;
};

// The simulated Mirel or MirelMax: everything the device holds and does, on virtual
// time. It knows nothing of MIDI bytes: sim::Responder turns the editor's messages
// into calls of the editor-side operations below and the outcomes and events into
// the device's messages; mirel-sim calls the operations of the device's own controls.
//
// Not thread-safe: one thread calls everything, listeners included. Listeners run
// inside the call that caused the event.
class Device {
 public:
  // A device with the built-in card (builtInCardContents()).
  explicit Device(DeviceConfig config = {});
  // A device with the given card (a folder read by scanCardFolder(), or a test's own).
  // Each pad starts with the first file it can play; the files are listed by name.
  Device(DeviceConfig config, CardContents card);

  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // One listener for what the device tells the editor on its own (sim::Responder).
  void setOnEvent(std::function<void(const DeviceEvent&)> listener) { onEvent_ = std::move(listener); }

  // The card's medium in file transfer mode; none: the card stays in the device (its
  // contents unchanged). Must outlive the device or be set to null first.
  void setCardMedium(CardMedium* medium) { medium_ = medium; }

  // Virtual time: the device's own timeline, which the driver moves (unused when the
  // device runs on a clock of the config's).
  Timeline& timeline() { return timeline_; }
  const Timeline& timeline() const { return timeline_; }
  // The clock the device's timers run on (its timeline or the config's clock).
  Clock& clock() { return clock_; }
  Millis now() const { return clock_.now(); }
  void advance(Millis ms) { timeline_.advance(ms); }

  // --- What the editor asks (one call per received request) -------------------

  // A one-byte setting (channel none) or a per-channel setting, including the play
  // button (soundPadPlayBtn 1/0 = pressed/released) and the SD card tests
  // (sdCardQuickTest/sdCardFullTest 1 = start, 0 = stop).
  Outcome changeSetting(parameter::ParameterType type, std::optional<int> channel, int value);
  Outcome setDateTime(int year, int month, int day, int hour, int minute, int second);
  // none: unassign the pad.
  Outcome assignFile(int pad, const std::optional<FileRef>& file);
  Outcome setMidiNote(int pad, int note, int notMapped);
  Outcome setMidiCcNumbers(const std::vector<int>& numbers);
  Outcome setEfxParam(int efxNumber, int paramNumber, int value);
  Outcome setAuxPrePost(int channel, int bus, int state);
  Outcome requestFactoryReset();
  Outcome keepAlive();
  // The answer to the question `question` (3, 6, 14, 15); option no 0, yes 1, others 2.
  Outcome answer(int question, int option);
  Outcome reportAppVersion(const std::array<int, 4>& version);

  // --- The device's own controls (each change is reported) ---------------------

  ActionError set(parameter::ParameterType type, std::optional<int> channel, int value);
  ActionError setEfxParamOnDevice(int position, int value, Report report = Report::advPatchData);
  ActionError setAuxPrePostOnDevice(int bus, int channel, int state, Report report = Report::advPatchData);
  ActionError setMidiNoteOnDevice(int pad, std::optional<int> note);
  ActionError setMidiCcNumberOnDevice(int position, int number);
  ActionError assignFileOnDevice(int pad, std::optional<int> index);
  // The pad's play button (also pressed by the editor's soundPadPlayBtn).
  ActionError pressPad(int pad);
  ActionError releasePad(int pad);
  // Shows a device error; a question code (3, 6, 14) waits for its answer.
  void raiseError(int code);
  ActionError insertCard(CardKind kind);
  ActionError removeCard();
  ActionError startRecording();
  ActionError stopRecording();
  void setFirmware(std::string text) { firmware_ = std::move(text); }
  // Whether the next SD card tests pass (they do unless told otherwise).
  void setTestsPass(bool pass) { testsPass_ = pass; }

  // --- What the device holds --------------------------------------------------

  midi::DeviceType model() const { return config_.model; }
  const std::string& firmware() const { return firmware_; }
  // A stored setting's value; 0 for a setting the model does not have.
  int setting(parameter::ParameterType type, std::optional<int> channel = std::nullopt) const;
  const std::vector<int>& midiCcNumbers() const { return midiCcNumbers_; }
  const std::vector<int>& midiCcDefaults() const { return midiCcDefaults_; }
  const std::array<MidiNote, kPadCount>& midiNotes() const { return midiNotes_; }
  const std::array<int, kEfxParamCount>& efxParams() const { return efxParams_; }
  // 3 buses × channelCount states.
  const std::array<std::vector<int>, kAuxBusCount>& auxPrePost() const { return auxPrePost_; }
  bool padPlaying(int pad) const;
  // The files a pad can choose from: none without a usable card.
  std::vector<AudioFile> files(int pad) const;
  // The index in files(pad) of the pad's file, or none.
  std::optional<int> assignedIndex(int pad) const;
  SdCardStatus sdCard() const;
  bool recording() const { return recordingSince_.has_value(); }
  bool testRunning() const { return test_.has_value(); }
  // The question waiting for the editor's answer, if any.
  std::optional<int> pendingQuestion() const;
  // The date and time the editor last set, running on the device clock; none before.
  std::optional<std::array<int, 6>> dateTime() const;
  std::optional<std::array<int, 4>> appVersion() const { return appVersion_; }
  int keepAliveCount() const { return keepAlives_; }

 private:
  struct Question {
    int code;
    int pad = -1;
    std::string file;
  };
  struct RunningTest {
    SdTest kind;
    int step = 0;
    int max = 0;
    Clock::TimerId timer = 0;
  };

  void publish(DeviceEvent event);
  void resetToFactory();
  std::optional<std::string> validate(parameter::ParameterType type, std::optional<int> channel,
                                      int value) const;
  void store(parameter::ParameterType type, std::optional<int> channel, int value);
  void fileTransferModeChanged(bool on);
  std::optional<int> refusalOfCardUse() const;  // device error for a card that cannot be used
  Outcome startTest(SdTest kind);
  void stopTest(SdTest kind);
  void runTestStep();
  void finishResampling(const Question& question, bool createNew);
  void scheduleUsbRestart();
  void scheduleSettingsConfirmation();
  void startPlaying(int pad, Millis stopAfter);
  void stopPlaying(int pad);
  void stopAllPads();
  const AudioFile* assignedFile(int pad) const;
  std::uint64_t usedBytes() const;
  std::uint64_t recordingBytesPerSecond() const;
  void commitRecording();

  DeviceConfig config_;
  Timeline timeline_;
  Clock& clock_;
  std::function<void(const DeviceEvent&)> onEvent_;
  std::string firmware_;
  std::map<std::pair<int, int>, int> settings_;  // (type code, channel or −1) → value
  std::vector<int> midiCcNumbers_;
  std::vector<int> midiCcDefaults_;
  std::array<MidiNote, kPadCount> midiNotes_{};
  std::array<int, kEfxParamCount> efxParams_{};
  std::array<std::vector<int>, kAuxBusCount> auxPrePost_;

  CardContents contents_;
  CardMedium* medium_ = nullptr;
  std::optional<CardKind> card_;
  std::array<std::optional<std::string>, kPadCount> assigned_;
  std::array<bool, kPadCount> playing_{};
  std::array<Clock::TimerId, kPadCount> playTimers_{};

  std::optional<Millis> recordingSince_;
  std::uint64_t recordedBytes_ = 0;
  std::optional<Question> question_;
  std::optional<RunningTest> test_;
  bool testsPass_ = true;
  std::optional<std::array<int, 6>> dateTime_;
  Millis dateTimeSetAt_ = 0;
  std::optional<std::array<int, 4>> appVersion_;
  int keepAlives_ = 0;
};

}  // namespace sim
