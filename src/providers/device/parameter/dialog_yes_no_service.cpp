/*
 * Sends the answer to a yes/no dialog as a parameter change request and yields the device's
 * acknowledgement.
 */
#include "providers/device/parameter/dialog_yes_no_service.h"

#include "models/parameter/parameter_change.h"

namespace providers {

DialogYesNoService::DialogYesNoService(ParameterChangeService& changes) : changes_(changes) {}

core::Stream<bool> DialogYesNoService::sendRequest(int errorType, parameter::DialogYesNoOption option,
                                                   std::optional<core::Duration> timeLimit) {
  // The errorType travels with the chosen option, so the answer names the dialog it belongs to.
  const parameter::ParameterChange answer(parameter::ParameterType::dialogYesNo,
                                          parameter::DialogYesNoData(errorType, option));
  // The caller's time limit is passed on unchanged, also when empty, and errors are not caught
  // here: the listener has to handle them.
  return changes_.sendRequest(answer, ChangeRequestOptions{.timeLimit = timeLimit, .showLog = true});
}

}  // namespace providers
