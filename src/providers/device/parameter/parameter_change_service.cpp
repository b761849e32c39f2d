/*
 * Translates between parameter change records and MIDI messages. Incoming messages are parsed and
 * published on onReceived_; outgoing changes are built into a message and handed to the message
 * service, either as a plain send or as a request whose replies handleResponse() judges.
 */
#include "providers/device/parameter/parameter_change_service.h"

#include "core/log.h"
#include "models/parameter/respondence.h"
#include "providers/device/parameter/received_records.h"

namespace providers {

using parameter::ParameterType;

ParameterChangeService::ParameterChangeService(MidiMessageService& messages) : messages_(messages) {
  subscriptions_.add(
      publishParsed(messages_.onReceived(), parameter::parseParameterChange, "Receive parameter change: ", onReceived_));
}

std::optional<bool> ParameterChangeService::handleResponse(const midi::Message& reply, ParameterType type, bool showLog) {
  const auto respondence = parameter::parseRespondence(reply);
  if (!respondence) return std::nullopt;
  // For a recorderMode request, a respondence of type recorderMode gives true, errorRes gives
  // false, and another type gives none.
  const bool accepted = respondence->parameterType() == type;
  if (!accepted && respondence->parameterType() != ParameterType::errorRes) return std::nullopt;
  // Logged only once the reply is known to be the answer, so messages passed over leave no line.
  if (showLog) core::log("Receive respondence: " + midi::listText(reply));
  return accepted;
}

core::Stream<bool> ParameterChangeService::sendRequest(const parameter::ParameterChange& change,
                                                       ChangeRequestOptions options) {
  // The matcher runs when replies arrive, when `change` may be gone, so it captures copies of the
  // type and the flag.
  const ParameterType type = change.parameterType();
  const bool showLog = options.showLog;
  return messages_.sendRequest(
      parameter::buildParameterChange(change),
      [type, showLog](const midi::Message& reply) { return handleResponse(reply, type, showLog); },
      RequestOptions{.showLog = showLog, .timeLimit = options.timeLimit});
}

core::Stream<core::Unit> ParameterChangeService::send(const parameter::ParameterChange& change) {
  return messages_.send(parameter::buildParameterChange(change));
}

}  // namespace providers
