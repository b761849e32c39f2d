/*
 * Recognizes an acknowledgement in two steps, first the shape of the message and then its type
 * code.
 */
#include "models/parameter/respondence.h"

#include "models/midi/sysex.h"

namespace parameter {

namespace {

bool isRespondenceMsg(const midi::Message& message) {
  // The size test comes before the indexing, so a shorter message is rejected without reading its
  // function code.
  return midi::AppSysEx::isSysExMsg(message) && message.size() == 7 &&
         message[midi::kFunctionCodeOffset] == midi::kRespondenceFunctionCode;
}

}  // namespace

std::optional<Respondence> parseRespondence(const midi::Message& message) {
  if (!isRespondenceMsg(message)) return std::nullopt;
  const auto type = ParameterType::from(message[midi::kSubTypeOffset]);
  if (!type) return std::nullopt;
  return Respondence(*type);
}

}  // namespace parameter
