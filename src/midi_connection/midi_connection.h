#pragma once

#include <string>
#include <vector>

#include "core/stream.h"
#include "midi_connection/midi_connection_platform.h"
#include "midi_connection/midi_types.h"

namespace midi_connection {

// The application's entry to the MIDI plug-in: a stateless facade; every operation
// goes to its platform (the program's: MidiConnectionPlatform::instance(); a test's:
// a fake). See MidiConnectionPlatform for what each returns. The platform must
// outlive the facade. Use on the platform thread.
class MidiConnection {
 public:
  MidiConnection() : platform_(&MidiConnectionPlatform::instance()) {}
  explicit MidiConnection(MidiConnectionPlatform& platform) : platform_(&platform) {}

  core::Stream<std::vector<MidiDevice>> getMidiDevices(Direction direction) const;
  core::Stream<bool> connect(const std::string& handleId, Direction direction) const;
  core::Stream<bool> disconnect(const std::string& handleId, Direction direction) const;
  core::Stream<bool> sendMessage(const std::string& handleId, const std::vector<int>& msg) const;
  core::Stream<std::vector<std::string>> getMidiSystems() const;
  const core::Stream<MidiNotification>& getNotificationEventStream() const;
  const core::Stream<MidiMessage>& getMessageEventStream() const;

 private:
  MidiConnectionPlatform* platform_;
};

}  // namespace midi_connection
