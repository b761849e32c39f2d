/*
 * Sends pad assignments and resampling answers to the device and, once it acknowledges, brings the
 * shared pad tables in line with it. An assignment changes one entry locally; a resampling can
 * create a new file, so the card and then both tables are read again.
 */
#include "providers/device/parameter/sound_pad_assign_service.h"

#include "models/parameter/parameter_change.h"

namespace providers {

using parameter::DialogYesNoOption;

SoundPadAssignService::SoundPadAssignService(SoundPadFileNameService& fileNames, ParameterChangeService& changes,
                                             DialogYesNoService& dialog, SdCardInfoService& sdCard)
    : fileNames_(fileNames), changes_(changes), dialog_(dialog), sdCard_(sdCard) {}

core::Stream<bool> SoundPadAssignService::assignFileName(int padNumber, const midi::FileName& name) {
  const parameter::ParameterChange change(parameter::ParameterType::soundPadAssignFileName,
                                          parameter::SoundPadAssignFileNameData(padNumber, name));
  // The lambda holds its own copy of the name, since the caller's reference may be gone when the
  // acknowledgement arrives.
  return changes_.sendRequest(change).tap([this, padNumber, name](bool acknowledged) {
    if (acknowledged) fileNames_.updateAssignFileName(padNumber, name);
  });
}

core::Stream<bool> SoundPadAssignService::confirmResampling(int errorType, DialogYesNoOption option) {
  return dialog_.sendRequest(errorType, option, core::Duration::zero())
      .switchMap([this, option](bool acknowledged) -> core::Stream<bool> {
        if (!acknowledged || option == DialogYesNoOption::no) return core::just(false);
        // switchMap starts the file fetch only when the card's report is in.
        return sdCard_.fetch()
            .switchMap([this](const midi::SdCardRemainSend&) { return fileNames_.fetch(); })
            .map([](bool) { return true; });
      })
      .endOnError();
}

}  // namespace providers
