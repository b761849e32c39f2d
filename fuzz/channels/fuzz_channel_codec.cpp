// Feeds arbitrary bytes to every decoder of the channel codecs. A decoder must
// return a value or an error, never crash, read out of bounds or allocate without
// bound; whatever decodes must encode to bytes that decode to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "channels/codec/method_codec.h"
#include "channels/codec/standard_codec.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// encode(decode(x)) is a fixed point: decoding it and encoding again gives the same
// bytes. (Bytes, not values, are compared: NaN is not equal to itself.)
void checkValue(const channels::Value& value) {
  const channels::Bytes once = channels::encodeValue(value);
  auto again = channels::decodeValue(once);
  require(again.ok());
  require(channels::encodeValue(again.value()) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  auto value = channels::decodeValue(bytes);
  if (value.ok()) checkValue(value.value());

  auto call = channels::decodeMethodCall(bytes);
  if (call.ok()) {
    const channels::Bytes once = channels::encodeMethodCall(call.value().method, call.value().arguments);
    auto again = channels::decodeMethodCall(once);
    require(again.ok());
    require(channels::encodeMethodCall(again.value().method, again.value().arguments) == once);
  }

  auto reply = channels::decodeReply(bytes);
  if (reply.ok()) {
    const auto& r = reply.value();
    if (r.kind == channels::MethodReply::Kind::success) checkValue(r.result);
    if (r.kind == channels::MethodReply::Kind::error) {
      const channels::Bytes once = channels::encodeErrorEnvelope(r.error.code, r.error.message, r.error.details);
      auto again = channels::decodeReply(once);
      require(again.ok() && again.value().kind == channels::MethodReply::Kind::error);
    }
    require(r.kind != channels::MethodReply::Kind::notImplemented || size == 0);
  }
  return 0;
}
