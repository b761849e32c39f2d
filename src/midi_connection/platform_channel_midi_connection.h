#pragma once

#include <optional>
#include <string>
#include <vector>

#include "channels/event_channel.h"
#include "channels/messenger.h"
#include "channels/method_channel.h"
#include "midi_connection/channel_names.h"
#include "midi_connection/midi_connection_platform.h"

namespace midi_connection {

// The MIDI plug-in over its three channels. Results from the plug-in are untrusted:
// - getMidiDevices: null is an empty list; list elements that are not a map with the
//   texts "name" and "handleId" are left out; any other result is an error
//   (ChannelError "invalid-result").
// - getMidiSystems: null is an empty list; elements that are not texts are left out;
//   any other result is an error (ChannelError "invalid-result").
// - connect, disconnect, sendMessage: null is false; a boolean is itself; anything
//   else is an error (ChannelError "invalid-result").
// - notifications: an integer event is the MidiNotification with that code, or
//   unknown; any other event is unknown.
// - messages: an event that is not a map with a text "handleId" and a byte array
//   "msg" is dropped.
class PlatformChannelMidiConnection final : public MidiConnectionPlatform {
 public:
  explicit PlatformChannelMidiConnection(channels::BinaryMessenger messenger);

  core::Stream<std::vector<MidiDevice>> getMidiDevices(Direction direction) override;
  core::Stream<bool> connect(const std::string& handleId, Direction direction) override;
  core::Stream<bool> disconnect(const std::string& handleId, Direction direction) override;
  core::Stream<bool> sendMessage(const std::string& handleId, const std::vector<int>& msg) override;
  core::Stream<std::vector<std::string>> getMidiSystems() override;
  const core::Stream<MidiNotification>& getNotificationEventStream() override;
  const core::Stream<MidiMessage>& getMessageEventStream() override;

 private:
  core::Stream<bool> invokeForBool(std::string method, channels::Value arguments) const;

  channels::MethodChannel deviceMethod_;
  channels::EventChannel notificationEvent_;
  channels::EventChannel messageEvent_;
  std::optional<core::Stream<MidiNotification>> notificationStream_;
  std::optional<core::Stream<MidiMessage>> messageStream_;
};

}  // namespace midi_connection
