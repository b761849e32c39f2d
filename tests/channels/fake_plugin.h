#pragma once

// A plug-in played by a test on the plug-ins' end of a messenger: it records the
// method calls it receives, answers them as the test says, and sends events.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/messenger.h"

namespace channels::testing {

class FakePlugin {
 public:
  // The answer to one call: reply bytes (empty: not implemented).
  using Answer = std::function<Bytes(const MethodCall&)>;

  explicit FakePlugin(BinaryMessenger pluginEnd) : end_(std::move(pluginEnd)) {}
  FakePlugin(const FakePlugin&) = delete;
  FakePlugin& operator=(const FakePlugin&) = delete;
  ~FakePlugin() {
    for (const auto& [channel, answer] : answers_) end_.setMessageHandler(channel, {});
  }

  // Handles `channel`; every call is recorded and answered by `answer`, by default
  // with a success carrying null (which is also how listen and cancel are answered).
  void handle(const std::string& channel, Answer answer = {}) {
    answers_[channel] = answer ? std::move(answer) : [](const MethodCall&) { return encodeSuccessEnvelope(Value()); };
    end_.setMessageHandler(channel, [this, channel](Bytes message, Reply reply) {
      auto call = decodeMethodCall(message);
      if (!call.ok()) {
        malformed_.push_back(message);
        return;
      }
      calls_[channel].push_back(call.value());
      reply.send(answers_[channel](call.value()));
    });
  }

  // Answers every call on `channel` with a success carrying `result`.
  void answerWith(const std::string& channel, Value result) {
    handle(channel, [result](const MethodCall&) { return encodeSuccessEnvelope(result); });
  }

  void emit(const std::string& channel, const Value& event) { end_.send(channel, encodeSuccessEnvelope(event)); }
  void emitError(const std::string& channel, const std::string& code) { end_.send(channel, encodeErrorEnvelope(code)); }

  const std::vector<MethodCall>& calls(const std::string& channel) { return calls_[channel]; }
  // The method names received on `channel`, in order.
  std::vector<std::string> methods(const std::string& channel) {
    std::vector<std::string> names;
    for (const auto& c : calls_[channel]) names.push_back(c.method);
    return names;
  }

 private:
  BinaryMessenger end_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, std::vector<MethodCall>> calls_;
  std::vector<Bytes> malformed_;
};

}  // namespace channels::testing
