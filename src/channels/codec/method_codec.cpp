/*
 * Packs method calls and their replies into bytes and unpacks them again. A call is two values in
 * a row, the name and the arguments; a reply is a tag byte followed by the result, or by an
 * error's code, message and details. The decoders read in the order the encoders write, stop at
 * the first failure and return it as a CodecError, and refuse leftover bytes.
 */
#include "channels/codec/method_codec.h"

namespace channels {

namespace {
constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;
}  // namespace

Bytes encodeMethodCall(std::string_view method, const Value& arguments) {
  Bytes out;
  writeValue(out, Value(method));
  writeValue(out, arguments);
  return out;
}

Decoded<MethodCall> decodeMethodCall(std::span<const std::uint8_t> message) {
  ValueReader reader(message);
  auto name = reader.read();
  if (!name.ok()) return name.error();
  const std::string* method = name.value().asText();
  if (method == nullptr) return CodecError{"method name is not a text", 0};
  auto arguments = reader.read();
  if (!arguments.ok()) return arguments.error();
  if (!reader.atEnd()) return CodecError{"unexpected bytes after the arguments", reader.position()};
  return MethodCall{*method, std::move(arguments).value()};
}

Bytes encodeSuccessEnvelope(const Value& result) {
  Bytes out{kSuccessEnvelope};
  writeValue(out, result);
  return out;
}

Bytes encodeErrorEnvelope(std::string_view code, const std::optional<std::string>& message, const Value& details) {
  Bytes out{kErrorEnvelope};
  writeValue(out, Value(code));
  // A missing message is written as null rather than left out, so that details is still the third
  // value for the decoder.
  writeValue(out, message ? Value(*message) : Value());
  writeValue(out, details);
  return out;
}

Decoded<MethodReply> decodeReply(std::span<const std::uint8_t> reply) {
  // An empty reply is not an error: it gives a MethodReply with its default kind. Returning here
  // also guarantees that there is a byte for the tag read below.
  if (reply.empty()) return MethodReply{};
  ValueReader reader(reply);
  std::uint8_t tag = 0;
  reader.readByte(tag);
  MethodReply result;
  if (tag == kSuccessEnvelope) {
    auto value = reader.read();
    if (!value.ok()) return value.error();
    result.kind = MethodReply::Kind::success;
    result.result = std::move(value).value();
  } else if (tag == kErrorEnvelope) {
    // The position is taken before the read, so that a wrong type is reported where the value
    // starts, not where it ends.
    const std::size_t codeAt = reader.position();
    auto code = reader.read();
    if (!code.ok()) return code.error();
    const std::string* codeText = code.value().asText();
    if (codeText == nullptr) return CodecError{"error code is not a text", codeAt};
    const std::size_t messageAt = reader.position();
    auto message = reader.read();
    if (!message.ok()) return message.error();
    if (!message.value().isNull() && message.value().asText() == nullptr) {
      return CodecError{"error message is neither a text nor null", messageAt};
    }
    auto details = reader.read();
    if (!details.ok()) return details.error();
    result.kind = MethodReply::Kind::error;
    result.error.code = *codeText;
    // A null message passes the check above and leaves error.message at its default.
    if (const std::string* text = message.value().asText()) result.error.message = *text;
    result.error.details = std::move(details).value();
  } else {
    return CodecError{"unknown envelope " + std::to_string(tag), 0};
  }
  if (!reader.atEnd()) return CodecError{"unexpected bytes after the envelope", reader.position()};
  return result;
}

}  // namespace channels
