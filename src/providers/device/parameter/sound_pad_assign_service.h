#pragma once

#include "core/stream.h"
#include "models/midi/file_name.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/parameter/dialog_yes_no_service.h"
#include "providers/device/parameter/parameter_change_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"

namespace providers {

// Assigns audio files to the sound pads and answers the device's question about a
// file that must be resampled first. Holds no state. Loop thread only.
class SoundPadAssignService {
 public:
  SoundPadAssignService(SoundPadFileNameService& fileNames, ParameterChangeService& changes,
                        DialogYesNoService& dialog, SdCardInfoService& sdCard);
  SoundPadAssignService(const SoundPadAssignService&) = delete;
  SoundPadAssignService& operator=(const SoundPadAssignService&) = delete;

  // A request: assigns `name` (FileName::empty() unassigns) to the pad; true when the
  // device acknowledges, and only then does the pad's assigned file change here. A
  // file that needs resampling is refused (false) and the device asks question 6.
  core::Stream<bool> assignFileName(int padNumber, const midi::FileName& name);

  // A request: answers the resampling question `errorType` with `option` (yes: convert
  // the file, others: convert it into a new file, no: leave it). The device
  // acknowledges only when the conversion is done, so there is no time limit. Once
  // acknowledged, and unless the answer was no, the SD card and then the pads' files
  // are read again and it yields true; otherwise false, without reading anything. The
  // first error of any step ends it with that one error.
  core::Stream<bool> confirmResampling(int errorType, parameter::DialogYesNoOption option);

 private:
  SoundPadFileNameService& fileNames_;
  ParameterChangeService& changes_;
  DialogYesNoService& dialog_;
  SdCardInfoService& sdCard_;
};

}  // namespace providers
