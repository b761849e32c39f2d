#include "midi_connection/midi_connection_platform.h"

#include "channels/messenger.h"
#include "midi_connection/platform_channel_midi_connection.h"

namespace midi_connection {

namespace {
std::shared_ptr<MidiConnectionPlatform>& slot() {
  static std::shared_ptr<MidiConnectionPlatform> platform;
  return platform;
}
}  // namespace

MidiConnectionPlatform& MidiConnectionPlatform::instance() {
  auto& platform = slot();
  if (!platform) platform = std::make_shared<PlatformChannelMidiConnection>(channels::platformMessenger().app());
  return *platform;
}

void MidiConnectionPlatform::setInstance(std::shared_ptr<MidiConnectionPlatform> platform) {
  slot() = std::move(platform);
}

}  // namespace midi_connection
