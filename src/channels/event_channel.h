#pragma once

// The application's side of an event channel: a plug-in's events as one broadcast
// stream.

#include <string>

#include "channels/codec/value.h"
#include "channels/messenger.h"
#include "core/stream.h"

namespace channels {

class EventChannel {
 public:
  // `listenArguments` go with every "listen" call.
  EventChannel(BinaryMessenger messenger, std::string name, Value listenArguments = Value());

  const std::string& name() const { return name_; }

  // The channel's events, one broadcast stream built once: every call returns the
  // same stream. The first listener makes the channel send "listen"; when the last
  // listener leaves it sends "cancel". Each success event becomes a value; an error
  // event becomes a stream error (ChannelError payload) and the stream goes on; the
  // plug-in's end of stream ends it for every listener (the next listener listens
  // again). A failed "listen" (error answer, or no plug-in on the channel) is a stream
  // error for the listeners at that time (ChannelError or NotImplementedError).
  // Use on the platform thread.
  const core::Stream<Value>& receiveBroadcastStream() const { return stream_; }

 private:
  std::string name_;
  core::Stream<Value> stream_;
};

}  // namespace channels
