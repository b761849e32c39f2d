#pragma once

// A plug-in's method channel: receives the application's method calls and answers
// each exactly once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channels/codec/method_codec.h"
#include "channels/plugin_sdk/plugin_registrar.h"

namespace plugin_sdk {

using channels::MethodCall;

// The answer to one method call. Answer once, from any thread, with success(),
// error() or notImplemented(); later answers are ignored. A result that goes away
// unanswered answers notImplemented and writes a log line, so the application never
// waits for an answer that cannot come.
class MethodResult {
 public:
  MethodResult(MessageReply reply, std::string channel, std::string method);
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(const Value& result = Value());
  void error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const Value& details = Value());
  void notImplemented();

 private:
  void answer(const Bytes& reply);

  std::mutex mutex_;
  MessageReply reply_;
  std::string channel_;
  std::string method_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

class MethodChannel {
 public:
  MethodChannel(BinaryMessenger messenger, std::string name);

  const std::string& name() const { return name_; }

  // Installs the handler of the channel's calls (platform thread); an empty handler
  // removes it. A message that is not a method call is answered notImplemented.
  void setMethodCallHandler(MethodCallHandler handler) const;

 private:
  BinaryMessenger messenger_;
  std::string name_;
};

}  // namespace plugin_sdk
