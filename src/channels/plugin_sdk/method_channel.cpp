/*
 * Decodes the raw messages of a channel into method calls and encodes each result or error into an
 * envelope for the application. The handler that setMethodCallHandler() installs moves the reply
 * into a MethodResult and passes it on with the call, so from then on the plug-in's code has the
 * duty to answer.
 */
#include "channels/plugin_sdk/method_channel.h"

namespace plugin_sdk {

MethodResult::MethodResult(MessageReply reply, std::string channel, std::string method)
    : reply_(std::move(reply)), channel_(std::move(channel)), method_(std::move(method)) {}

MethodResult::~MethodResult() {
  // Already answered, so nothing is left to do. Below, the registrar is read before send(), which
  // clears it.
  if (!reply_.pending()) return;
  if (const auto* registrar = reply_.registrar()) {
    const std::string line = "Method " + method_ + " on " + channel_ + " was not answered";
    registrar->api->log(registrar->host, line.c_str());
  }
  reply_.send({});
}

void MethodResult::success(const Value& result) { answer(channels::encodeSuccessEnvelope(result)); }

void MethodResult::error(const std::string& code, const std::optional<std::string>& message, const Value& details) {
  answer(channels::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() { answer({}); }

void MethodResult::answer(const Bytes& reply) {
  // Makes the test and the clearing inside send() one step, so that of two threads answering at
  // once only one gets through.
  std::lock_guard lock(mutex_);
  reply_.send(reply);
}

MethodChannel::MethodChannel(BinaryMessenger messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    return;
  }
  // The lambda holds copies of the name and the messenger, so it does not depend on this
  // MethodChannel staying alive.
  messenger_.setMessageHandler(
      name_, [handler = std::move(handler), name = name_, messenger = messenger_](const Bytes& message,
                                                                                  MessageReply reply) {
        auto call = channels::decodeMethodCall(message);
        if (!call.ok()) {
          const std::string line = "Malformed method call on " + name + ": " + call.error().describe();
          messenger.registrar()->api->log(messenger.registrar()->host, line.c_str());
          reply.send({});
          return;
        }
        handler(call.value(), std::make_unique<MethodResult>(std::move(reply), name, call.value().method));
      });
}

}  // namespace plugin_sdk
