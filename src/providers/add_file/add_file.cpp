#include "providers/add_file/add_file.h"

namespace providers {

std::string padFolder(int pad) { return "SOUND_PAD/PAD" + std::to_string(pad + 1); }

std::string stepText(const AddFileProgress& progress, int pad, const std::string& sourceName) {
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
    case AddFileStep::finished: return progress.outcome ? progress.outcome->message : "";
  }
  return "";
}

}  // namespace providers
