/*
 * Turns a method call into a message and its reply into one stream outcome. Each listen encodes
 * the call, sends it, then maps the decoded reply to a value, a ChannelError or a
 * NotImplementedError. The callbacks hold copies of the messenger, name and arguments, so a stream
 * can outlive the MethodChannel that made it.
 */
#include "channels/method_channel.h"

#include "channels/codec/method_codec.h"

namespace channels {

core::Error channelError(const std::string& channel, ChannelError error) {
  std::string text = "Channel error on " + channel + ": " + error.code;
  if (error.message) text += ": " + *error.message;
  if (!error.details.isNull()) text += " (" + describe(error.details) + ")";
  // The text must be finished before `error` is moved into the payload. Code "busy" with message
  // "in use" and null details on channel "a" reads "Channel error on a: busy: in use".
  return core::Error::of(std::move(text), std::move(error));
}

MethodChannel::MethodChannel(BinaryMessenger messenger, std::string name)
    : messenger_(std::move(messenger)), name_(std::move(name)) {}

core::Stream<Value> MethodChannel::invokeMethod(std::string method, Value arguments) const {
  return core::Stream<Value>::fromAsync([messenger = messenger_, channel = name_, method = std::move(method),
                                         arguments = std::move(arguments)](core::Resolver<Value> resolver) {
    messenger.send(channel, encodeMethodCall(method, arguments), [resolver, channel, method](Bytes reply) {
      // Cancelling does not withdraw the message, so a late answer still arrives here and is
      // discarded before decoding.
      if (resolver.cancelled()) return;
      auto decoded = decodeReply(reply);
      if (!decoded.ok()) {
        resolver.reject(channelError(channel, {"invalid-reply", decoded.error().describe(), Value()}));
        return;
      }
      const MethodReply& answer = decoded.value();
      switch (answer.kind) {
        case MethodReply::Kind::success:
          resolver.resolve(answer.result);
          break;
        case MethodReply::Kind::error:
          resolver.reject(channelError(channel, {answer.error.code, answer.error.message, answer.error.details}));
          break;
        case MethodReply::Kind::notImplemented:
          resolver.reject(core::Error::of("No implementation found for method " + method + " on channel " + channel,
                                          NotImplementedError{channel, method}));
          break;
      }
    });
  });
}

}  // namespace channels
