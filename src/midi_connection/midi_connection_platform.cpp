/*
 * Builds the program's platform inside the first instance() call, so the messenger is not asked
 * for before then.
 */
#include "midi_connection/midi_connection_platform.h"

#include "channels/messenger.h"
#include "midi_connection/platform_channel_midi_connection.h"

namespace midi_connection {

MidiConnectionPlatform& MidiConnectionPlatform::instance() {
  static PlatformChannelMidiConnection platform(channels::platformMessenger().app());
  return platform;
}

}  // namespace midi_connection
