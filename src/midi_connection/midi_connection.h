#pragma once

#include <string>
#include <vector>

#include "core/stream.h"
#include "midi_connection/midi_connection_platform.h"
#include "midi_connection/midi_types.h"

namespace midi_connection {

// The application's entry to the MIDI plug-in: a stateless facade; every operation
// goes to MidiConnectionPlatform::instance(). See MidiConnectionPlatform for what
// each returns. Use on the platform thread.
class MidiConnection {
 public:
  core::Stream<std::vector<MidiDevice>> getMidiDevices(Direction direction) const;
  core::Stream<bool> connect(const std::string& handleId, Direction direction) const;
  core::Stream<bool> disconnect(const std::string& handleId, Direction direction) const;
  core::Stream<bool> sendMessage(const std::string& handleId, const std::vector<int>& msg) const;
  const core::Stream<MidiNotification>& getNotificationEventStream() const;
  const core::Stream<MidiMessage>& getMessageEventStream() const;
};

}  // namespace midi_connection
