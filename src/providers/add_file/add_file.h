#pragma once

// Adding a sound from this computer to a pad: what a run is asked to do, where it
// stands and how it ended, as the window and the command line show them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card_reader/card_reader.h"
#include "core/worker.h"
#include "sound_file/sound_conversion.h"

namespace providers {

// What an addition reaches the computer through: blocking work runs on `worker`, which
// alone calls the converter and the card reader; converted files are written into
// `scratch` (made when needed). Owned by the program (or a test), outliving the services.
struct AddFilePlatform {
  core::Worker& worker;
  sound_file::SoundConverter& converter;
  card_reader::CardReader& cardReader;
  std::filesystem::path scratch;
};

struct AddFileRequest {
  int pad = 0;                  // 0 to 3
  std::filesystem::path file;   // on this computer
  // A file of that name in the pad's folder is replaced without asking (the command
  // line's --replace); otherwise the run asks.
  bool replace = false;
};

// Where a run stands. Cancel is possible up to the copy, while nothing on the card has
// changed.
enum class AddFileStep {
  preparing,             // reading the file's header, checking the pad and the card
  converting,            // into the 48 kHz WAV (a share done)
  askingToReplace,       // a file of that name is there: waiting for the answer
  enteringFileTransfer,  // FileTransferModeService::send(true)
  waitingForCard,        // for the card as a disk of this computer, mounted
  copying,               // into SOUND_PAD/PADn (a share done)
  unmounting,
  leavingFileTransfer,   // FileTransferModeService::send(false), which restarts the connection
  waitingForDevice,      // for the device to be initialized again and list the new file
  assigning,             // SoundPadAssignService::assignFileName
  undoing,               // after a failure or a cancel: the card unmounted, file transfer mode left
  finished,
};

// Why a run did not add the file.
enum class AddFileFailure {
  none,
  noDevice,             // no device initialized
  busy,                 // another addition is under way
  badPad,
  inFileTransferMode,   // the user had put the device into file transfer mode
  noCard,               // no usable SD card in the device
  padFull,              // the pad's folder holds as many files as the device can list
  unreadable,
  empty,
  silent,
  tooLong,
  doesNotFit,           // larger than the card's free space
  convertFailed,        // the converted file could not be written on this computer
  nameDeclined,         // a file of that name is there, and the user kept it
  fileTransferRefused,  // the device did not switch to file transfer mode
  cardNotFound,         // the card did not appear on this computer in time
  cardNotMounted,       // it appeared, but could not be mounted
  cardFull,
  copyFailed,
  deviceGone,           // the device went away during the copy
  leaveRefused,         // the device did not leave file transfer mode
  notListed,            // the device does not list the new file
  assignRefused,
  cancelled,
};

// How a run ended: what happened and what to do, for the user; technical detail for
// the log and --json.
struct AddFileOutcome {
  bool added = false;  // on the card and assigned to the pad
  AddFileFailure failure = AddFileFailure::none;
  std::string message;
  std::string advice;
  std::string detail;
  std::vector<std::string> warnings;  // added, but something went less well
  int pad = 0;
  std::string cardName;               // the file's name in the pad's folder
  bool replaced = false;
  bool cardChanged = false;           // the card holds the new file
  bool stillInFileTransferMode = false;
  std::optional<sound_file::SoundInfo> input;
  sound_file::ConversionPlan output;
};

// What the window and the command line show while a run goes.
struct AddFileProgress {
  AddFileStep step = AddFileStep::preparing;
  std::optional<double> fraction;  // converting and copying: 0 to 1
  bool canCancel = true;
  std::string cardName;             // once known
  std::optional<AddFileOutcome> outcome;  // finished

  friend bool operator==(const AddFileProgress& a, const AddFileProgress& b) {
    return a.step == b.step && a.fraction == b.fraction && a.canCancel == b.canCancel && a.cardName == b.cardName &&
           a.outcome.has_value() == b.outcome.has_value();
  }
};

// The failure's name as the command line's JSON gives it ("cardNotFound").
std::string failureName(AddFileFailure failure);

// The folder of a pad on the card: "SOUND_PAD/PAD1" for pad 0.
std::string padFolder(int pad);

// What the step is doing, for the progress dialog and the command line's lines.
std::string stepText(const AddFileProgress& progress, int pad, const std::string& sourceName);

}  // namespace providers
