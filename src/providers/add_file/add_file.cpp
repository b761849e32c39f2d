/*
 * Turns the state of an addition into text for the command line and the progress dialog: a failure
 * into a short name, a pad into its folder on the card, and a step into a sentence. The functions
 * keep no state, and stepText builds on padFolder so that a message names the same folder as the
 * copy.
 */
#include "providers/add_file/add_file.h"

namespace providers {

std::string failureName(AddFileFailure failure) {
  // The switch has no default, so a compiler that checks enums can point out a new value without a
  // name. The return after it serves a number that is no enumerator.
  switch (failure) {
    case AddFileFailure::none: return "none";
    case AddFileFailure::noDevice: return "noDevice";
    case AddFileFailure::busy: return "busy";
    case AddFileFailure::badPad: return "badPad";
    case AddFileFailure::inFileTransferMode: return "inFileTransferMode";
    case AddFileFailure::noCard: return "noCard";
    case AddFileFailure::padFull: return "padFull";
    case AddFileFailure::unreadable: return "unreadable";
    case AddFileFailure::empty: return "empty";
    case AddFileFailure::silent: return "silent";
    case AddFileFailure::tooLong: return "tooLong";
    case AddFileFailure::doesNotFit: return "doesNotFit";
    case AddFileFailure::convertFailed: return "convertFailed";
    // The one name that differs from its enumerator: programs reading the JSON see "nameExists".
    case AddFileFailure::nameDeclined: return "nameExists";
    case AddFileFailure::fileTransferRefused: return "fileTransferRefused";
    case AddFileFailure::cardNotFound: return "cardNotFound";
    case AddFileFailure::cardNotMounted: return "cardNotMounted";
    case AddFileFailure::cardFull: return "cardFull";
    case AddFileFailure::copyFailed: return "copyFailed";
    case AddFileFailure::deviceGone: return "deviceGone";
    case AddFileFailure::leaveRefused: return "leaveRefused";
    case AddFileFailure::notListed: return "notListed";
    case AddFileFailure::assignRefused: return "assignRefused";
    case AddFileFailure::cancelled: return "cancelled";
  }
  return "unknown";
}

// Pads count from 0 in the code and from 1 on the card, so pad 3 gives "SOUND_PAD/PAD4".
std::string padFolder(int pad) { return "SOUND_PAD/PAD" + std::to_string(pad + 1); }

std::string stepText(const AddFileProgress& progress, int pad, const std::string& sourceName) {
  // The name on the card is quoted here, while `sourceName` is used as it comes, so a caller that
  // wants quotes adds them itself.
  const std::string name = "\"" + progress.cardName + "\"";
  switch (progress.step) {
    case AddFileStep::preparing: return "Reading " + sourceName + "…";
    case AddFileStep::converting: return "Converting " + sourceName + " to a 48 kHz WAV file…";
    case AddFileStep::askingToReplace: return padFolder(pad) + " already holds " + name + ". Replace it?";
    case AddFileStep::enteringFileTransfer: return "Switching the Mirel to file transfer mode…";
    case AddFileStep::waitingForCard: return "Waiting for the Mirel's SD card on this computer…";
    case AddFileStep::copying: return "Copying " + name + " to " + padFolder(pad) + "…";
    case AddFileStep::unmounting: return "Unmounting the SD card…";
    case AddFileStep::leavingFileTransfer: return "Leaving file transfer mode…";
    case AddFileStep::waitingForDevice: return "Waiting for the Mirel to read its card again…";
    case AddFileStep::assigning: return "Assigning " + name + " to pad " + std::to_string(pad + 1) + "…";
    case AddFileStep::undoing: return "Putting the Mirel back as it was…";
    // The last step has no text of its own: it shows the outcome's message, or nothing when no
    // outcome is set.
    case AddFileStep::finished: return progress.outcome ? progress.outcome->message : "";
  }
  return "";
}

}  // namespace providers
