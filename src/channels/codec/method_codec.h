#pragma once

// The method codec: method calls and their replies, built on the standard codec.
//
// A call is the method name (a text value) followed by the arguments (one value).
// A reply is a success envelope (the byte 0, then the result) or an error envelope
// (the byte 1, then the code as text, the message as text or null, and the details).
// An empty reply means the other side does not implement the method.
// Event channels send each event as a success or error envelope on the channel's
// own name; an empty message there ends the stream.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "channels/codec/standard_codec.h"
#include "channels/codec/value.h"

namespace channels {

struct MethodCall {
  std::string method;
  Value arguments;
  friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// The content of an error envelope.
struct MethodError {
  std::string code;
  std::optional<std::string> message;
  Value details;
  friend bool operator==(const MethodError&, const MethodError&) = default;
};

// A decoded reply.
struct MethodReply {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  Value result;       // the result of a success
  MethodError error;  // the error of an error envelope
  friend bool operator==(const MethodReply&, const MethodReply&) = default;
};

Bytes encodeMethodCall(std::string_view method, const Value& arguments);
// The name must be a text, and nothing may follow the arguments.
Decoded<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message);

Bytes encodeSuccessEnvelope(const Value& result);
Bytes encodeErrorEnvelope(std::string_view code, const std::optional<std::string>& message = std::nullopt,
                          const Value& details = Value());

// An empty reply is notImplemented; anything else must be one complete envelope.
Decoded<MethodReply> decodeReply(std::span<const std::uint8_t> reply);

}  // namespace channels
