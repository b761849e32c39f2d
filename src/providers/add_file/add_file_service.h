#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/scheduler.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "midi_connection/midi_connection.h"
#include "providers/add_file/add_file.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"

namespace providers {

class AddFileRun;

// The room pad `pad`'s folder has for a file named `cardName`, as the device lists the
// folder in `files`: whether a file of that name is listed (comparing as FAT does; the
// new file would replace it), and whether the folder is full, holding as many files as
// the device can list (kMaxPadFiles: the count travels in 14 bits, one value of which
// means "none") and none of that name.
struct PadRoom {
  static constexpr std::size_t kMaxPadFiles = SoundPadFileNameService::kMaxFilesPerPad - 1;
  std::size_t files = 0;  // listed in the folder
  bool nameListed = false;
  bool full = false;
};
PadRoom padRoom(const FileNameTable& files, int pad, std::string_view cardName);

// Puts a sound from this computer on a pad, the steps a user would otherwise take by
// hand, in one run: the file converted to the 48 kHz WAV the device plays without asking
// (sound_file), the device switched to file transfer mode, its card found as a disk of
// this computer and mounted if nobody did (card_reader), the file copied into
// SOUND_PAD/PADn, the card unmounted, file transfer mode left, the new file assigned to
// the pad once the device lists it. Everything that can be refused is refused before
// anything is switched: no device, no card, a full pad folder, a file that is no sound,
// silent, too long or larger than the card's free space.
//
// Whatever fails after the switch, the run unmounts the card (whoever mounted it), leaves
// file transfer mode if it entered it and leaves no half-written file under a name of
// the card; its outcome says what happened and what to do. One run at a time. Loop
// thread only; the services and the platform outlive it.
class AddFileService {
 public:
  // How often the card is looked for, and how long.
  static constexpr core::Duration kCardLookPeriod{500};
  static constexpr core::Duration kCardLimit{30'000};
  // An unmounted card is left to the desktop's automounter this long before it is
  // mounted here.
  static constexpr core::Duration kDesktopMountGrace{3000};
  // A busy card is asked again this often before the run goes on without unmounting.
  static constexpr int kUnmountTries = 3;
  static constexpr core::Duration kUnmountRetry{1000};
  // The device initialized again after file transfer mode, or back after it was
  // unplugged during the copy.
  static constexpr core::Duration kDeviceLimit{30'000};
  static constexpr core::Duration kDeviceReturnLimit{60'000};

  AddFileService(AddFilePlatform& platform, midi_connection::MidiConnection& midi, MidiDeviceService& devices,
                 DeviceInitializationService& initialization, FileTransferModeService& fileTransfer,
                 SdCardInfoService& sdCard, SoundPadFileNameService& fileNames, SoundPadAssignService& assign);
  ~AddFileService();
  AddFileService(const AddFileService&) = delete;
  AddFileService& operator=(const AddFileService&) = delete;

  // Whether a run is under way.
  core::ValueStream<bool> isBusy() const { return busy_.stream(); }

  // Starts a run; it goes on whether or not anybody keeps it. While one is under way
  // the new one finishes at once with the failure `busy`.
  std::shared_ptr<AddFileRun> start(AddFileRequest request);

 private:
  friend class AddFileRun;
  void finished(const AddFileRun* run);

  AddFilePlatform& platform_;
  midi_connection::MidiConnection& midi_;
  MidiDeviceService& devices_;
  DeviceInitializationService& initialization_;
  FileTransferModeService& fileTransfer_;
  SdCardInfoService& sdCard_;
  SoundPadFileNameService& fileNames_;
  SoundPadAssignService& assign_;
  core::ValueHolder<bool> busy_{false};
  std::shared_ptr<AddFileRun> current_;
  int runs_ = 0;
};

// One addition. Its progress replays the current step; the last value has the outcome.
class AddFileRun : public std::enable_shared_from_this<AddFileRun> {
 public:
  AddFileRun(AddFileService& service, AddFileRequest request, int number);
  AddFileRun(const AddFileRun&) = delete;
  AddFileRun& operator=(const AddFileRun&) = delete;

  core::ValueStream<AddFileProgress> progress() const { return progress_.stream(); }
  const AddFileRequest& request() const { return request_; }

  // Stops the run while progress().value().canCancel: what was switched is undone, and
  // it finishes with `cancelled`. Later, nothing.
  void cancel();
  // The answer in the askingToReplace step: replace the file, or keep it (the run
  // then ends with `nameDeclined`).
  void answerReplace(bool replace);

 private:
  friend class AddFileService;
  using Outcome = AddFileOutcome;

  void begin();
  void prepare(const sound_file::ProbeResult& probed);
  void convert();
  void converted(const sound_file::ConversionResult& result);
  void askToReplace(std::function<void(bool)> then);
  void checkTraceable();
  void cannotTellTheCard(std::string detail);
  void withPortName(std::function<void(const std::string&)> then, std::function<void()> ifNone);
  void enterFileTransfer();
  void waitForCard();
  void lookForCard();
  void lookAgainLater();
  void cardLooked(const card_reader::CardLook& look);
  void mountCard(const card_reader::CardDisk& disk);
  void cardMounted();
  // A card that cannot be had: the run's failure, or (while undoing) only the end of
  // the undoing's use of the card.
  void cardProblem(AddFileFailure failure, std::string message, std::string advice, std::string detail);
  void copy();
  void copied(const card_reader::CopyResult& result);
  void unmount(int tries, std::function<void()> then);
  void leaveFileTransfer();
  void waitForDevice(core::Duration limit, std::function<void()> then, std::function<void()> ifNot);
  void findAndAssign(int attempts);
  void assign(const midi::FileName& file);

  void fail(AddFileFailure failure, std::string message, std::string advice, std::string detail = {});
  void undo();
  void removeLeftover();
  void undoFileTransfer();
  void finish();

  void show(AddFileStep step, std::optional<double> fraction = std::nullopt);
  void log(const std::string& line) const;
  std::string quoted() const;  // the user's file name

  AddFileService& service_;
  AddFileRequest request_;
  int number_;
  std::filesystem::path converted_;
  std::string cardName_;
  std::optional<card_reader::CardDisk> disk_;
  std::optional<std::string> mountPoint_;
  std::optional<core::TimePoint> cardSeenUnmountedAt_;
  core::TimePoint cardWaitStarted_{0};
  std::optional<std::string> leftover_;  // a temporary file on a card that went away
  std::string portName_;
  bool entered_ = false;     // this run switched file transfer mode on
  bool mountedHere_ = false;
  bool cancelRequested_ = false;
  bool undoing_ = false;
  std::string lastLook_;
  bool replaceAgreed_ = false;
  std::function<void(bool)> onReplaceAnswer_;
  Outcome outcome_;
  core::ValueHolder<AddFileProgress> progress_{AddFileProgress{}};
  core::Subscription timer_;
  core::Subscription work_;  // last: cancelled before the rest goes
};

}  // namespace providers
