#pragma once

#include <optional>
#include <string>

#include "models/midi/message.h"
#include "models/parameter/parameter_type.h"

namespace parameter {

// The device's acknowledgement F0 52 00 00 00 <type code> F7: the parameter type it
// accepted, or ParameterType::errorRes when it rejected the request. Which request it
// answers is for the sender to decide.
class Respondence {
 public:
  explicit Respondence(ParameterType parameterType) : parameterType_(parameterType) {}
  ParameterType parameterType() const { return parameterType_; }
  std::string toString() const { return "Respondence"; }
  bool operator==(const Respondence&) const = default;

 private:
  ParameterType parameterType_;
};

// The acknowledgement, or none for anything but exactly 7 bytes with function code
// 0x00 and a known parameter type code.
std::optional<Respondence> parseRespondence(const midi::Message& message);

}  // namespace parameter
