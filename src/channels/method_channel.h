#pragma once

// The application's side of a method channel: calls a plug-in's method and yields its
// answer as a lazy one-shot stream.

#include <string>

#include "channels/codec/method_codec.h"
#include "channels/codec/value.h"
#include "channels/messenger.h"
#include "core/stream.h"

namespace channels {

// Error payload: the plug-in answered with an error envelope (or sent an error
// event), or its answer could not be decoded (code "invalid-reply", the message
// says why).
using ChannelError = MethodError;

// Error payload: nobody implements the method (no plug-in handles the channel, or
// its handler does not know the method).
struct NotImplementedError {
  std::string channel;
  std::string method;
  friend bool operator==(const NotImplementedError&, const NotImplementedError&) = default;
};

class MethodChannel {
 public:
  MethodChannel(BinaryMessenger messenger, std::string name);

  const std::string& name() const { return name_; }

  // Sends the call on every listen and yields the result, then done; or one error
  // (ChannelError or NotImplementedError payload), then done. A listener that cancels
  // before the answer does not see it. Use on the platform thread.
  core::Stream<Value> invokeMethod(std::string method, Value arguments = Value()) const;

 private:
  BinaryMessenger messenger_;
  std::string name_;
};

// The stream error for an error envelope received on `channel` (also used for error
// events of event channels).
core::Error channelError(const std::string& channel, ChannelError error);

}  // namespace channels
