#pragma once

// What the editor's client (platform_channel_midi_connection.h) and the MIDI plug-in
// (native/ferry.h) both say on the plug-in's three channels: the channel names, the
// methods, the keys of the argument maps and events, and the values with a meaning.
// Standard library only: the plug-in includes it too.

#include <cstdint>

namespace midi_connection {

inline constexpr char kDeviceMethodChannel[] = "midi_connection/device_method";
inline constexpr char kNotificationEventChannel[] = "midi_connection/notification_event";
inline constexpr char kMessageEventChannel[] = "midi_connection/message_event";

// The methods of kDeviceMethodChannel.
inline constexpr char kGetMidiDevicesMethod[] = "getMidiDevices";
inline constexpr char kConnectMethod[] = "connect";
inline constexpr char kDisconnectMethod[] = "disconnect";
inline constexpr char kSendMessageMethod[] = "sendMessage";
// No arguments; the names of the MIDI systems that answer now (an empty list: no port
// can ever be listed until one starts).
inline constexpr char kGetMidiSystemsMethod[] = "getMidiSystems";

// The keys of the argument maps, of the port list's entries ({handleId, name}) and of
// the message events ({handleId, msg}).
inline constexpr char kDirectionKey[] = "direction";
inline constexpr char kHandleIdKey[] = "handleId";
inline constexpr char kMsgKey[] = "msg";
inline constexpr char kNameKey[] = "name";

// The "direction" argument: 0 is input; the plug-in takes every other value as output.
inline constexpr std::int32_t kInputDirection = 0;
inline constexpr std::int32_t kOutputDirection = 1;

// The events of kNotificationEventChannel.
inline constexpr std::int32_t kPortsAdded = 1;
inline constexpr std::int32_t kPortsRemoved = 2;

}  // namespace midi_connection
