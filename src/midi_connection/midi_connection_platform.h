#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "midi_connection/midi_types.h"

namespace midi_connection {

// What the application can ask of the MIDI plug-in. Operations are lazy one-shot
// streams: nothing is sent until they are listened to, and each listen sends again.
// A failed call (the plug-in answers with an error, or no plug-in is there) is an
// error of the returned stream, with a channels::ChannelError or
// channels::NotImplementedError payload. Use on the platform thread.
class MidiConnectionPlatform {
 public:
  virtual ~MidiConnectionPlatform() = default;

  // The ports of one direction in the plug-in's order.
  virtual core::Stream<std::vector<MidiDevice>> getMidiDevices(Direction direction) = 0;
  // Opens a port; true when it is open.
  virtual core::Stream<bool> connect(const std::string& handleId, Direction direction) = 0;
  // Closes a port; true when it was open and is now closed.
  virtual core::Stream<bool> disconnect(const std::string& handleId, Direction direction) = 0;
  // Sends one block to an open output port. Only the low 8 bits of each value are sent.
  virtual core::Stream<bool> sendMessage(const std::string& handleId, const std::vector<int>& msg) = 0;
  // The names of the computer's MIDI systems that answer now ("ALSA", "JACK", …); an
  // empty list means no port can be found until one starts.
  virtual core::Stream<std::vector<std::string>> getMidiSystems() = 0;
  // Port changes, one broadcast stream for the whole run (the same object every call).
  virtual const core::Stream<MidiNotification>& getNotificationEventStream() = 0;
  // Received blocks, one broadcast stream for the whole run (the same object every
  // call). Listen to it before connecting an input port: the plug-in hands its
  // message callback to a port when the port is opened.
  virtual const core::Stream<MidiMessage>& getMessageEventStream() = 0;

  // The program's instance: a PlatformChannelMidiConnection on the program's
  // messenger, created on first use and kept for the run. Tests give the facade
  // their own platform instead.
  static MidiConnectionPlatform& instance();
};

}  // namespace midi_connection
