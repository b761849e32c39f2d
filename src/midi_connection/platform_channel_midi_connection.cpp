/*
 * Translates typed MIDI calls into method-channel calls, and the loosely typed replies and events
 * back into typed streams. A reply passes through switchMap, where it becomes either one typed
 * value or a failed stream; connect, disconnect and sendMessage share invokeForBool for that step.
 * Events take a separate path through the free converter functions, and the two resulting streams
 * are built on first request and kept in the object.
 */
#include "midi_connection/platform_channel_midi_connection.h"

#include <cstdint>

namespace midi_connection {

namespace {

using channels::Value;
using channels::ValueMap;

// Returns the error instead of throwing it: the callers hand it to Stream::fail, so a malformed
// reply reaches whoever listens to the stream.
core::Error invalidResult(const std::string& method, const Value& result) {
  return channels::channelError(kDeviceMethodChannel,
                                {"invalid-result", "Unexpected result of " + method + ": " + channels::describe(result),
                                 Value()});
}

std::vector<MidiDevice> devicesFrom(const channels::ValueList& list) {
  std::vector<MidiDevice> devices;
  for (const Value& element : list) {
    const Value* name = element.find(kNameKey);
    const Value* handleId = element.find(kHandleIdKey);
    // A bad entry costs only itself: of three entries whose second lacks a handle, the first and
    // third are still returned, in their order.
    if (name == nullptr || handleId == nullptr) continue;
    const std::string* nameText = name->asText();
    const std::string* handleIdText = handleId->asText();
    if (nameText == nullptr || handleIdText == nullptr) continue;
    devices.push_back(MidiDevice{*nameText, *handleIdText});
  }
  return devices;
}

std::optional<MidiMessage> messageFrom(const Value& event) {
  const Value* handleId = event.find(kHandleIdKey);
  const Value* msg = event.find(kMsgKey);
  // The asText() test here is what allows the dereference in the return below. An empty optional
  // makes filterMap drop the event.
  if (handleId == nullptr || msg == nullptr || handleId->asText() == nullptr) return std::nullopt;
  const channels::Bytes* bytes = msg->asBytes();
  if (bytes == nullptr) return std::nullopt;
  return MidiMessage{std::vector<int>(bytes->begin(), bytes->end()), *handleId->asText()};
}

MidiNotification notificationFrom(const Value& event) {
  auto code = event.asInteger();
  if (!code) return MidiNotification::unknown;
  // An integer without a matching code ends as unknown too, so every event yields a notification
  // and none is dropped, unlike in messageFrom.
  return MidiNotification::from(*code).value_or(MidiNotification::unknown);
}

}  // namespace

PlatformChannelMidiConnection::PlatformChannelMidiConnection(channels::BinaryMessenger messenger)
    : deviceMethod_(messenger, kDeviceMethodChannel),
      notificationEvent_(messenger, kNotificationEventChannel),
      messageEvent_(messenger, kMessageEventChannel) {}

core::Stream<std::vector<MidiDevice>> PlatformChannelMidiConnection::getMidiDevices(Direction direction) {
  using Devices = std::vector<MidiDevice>;
  return deviceMethod_.invokeMethod(kGetMidiDevicesMethod, ValueMap{{kDirectionKey, direction.code()}})
      .switchMap([](const Value& result) {
        // Null is tested before the list, since it would otherwise fall through to the
        // invalid-result failure.
        if (result.isNull()) return core::Stream<Devices>::just({});
        if (const auto* list = result.asList()) return core::Stream<Devices>::just(devicesFrom(*list));
        return core::Stream<Devices>::fail(invalidResult(kGetMidiDevicesMethod, result));
      });
}

core::Stream<std::vector<std::string>> PlatformChannelMidiConnection::getMidiSystems() {
  using Names = std::vector<std::string>;
  return deviceMethod_.invokeMethod(kGetMidiSystemsMethod, Value()).switchMap([](const Value& result) {
    if (result.isNull()) return core::Stream<Names>::just({});
    const auto* list = result.asList();
    if (list == nullptr) return core::Stream<Names>::fail(invalidResult(kGetMidiSystemsMethod, result));
    Names names;
    for (const Value& element : *list) {
      if (const std::string* name = element.asText()) names.push_back(*name);
    }
    return core::Stream<Names>::just(std::move(names));
  });
}

core::Stream<bool> PlatformChannelMidiConnection::invokeForBool(std::string method, Value arguments) const {
  // `method` is passed on without a move because the lambda captures its own copy, which the error
  // text needs when the reply arrives after this call has returned.
  return deviceMethod_.invokeMethod(method, std::move(arguments)).switchMap([method](const Value& result) {
    if (result.isNull()) return core::Stream<bool>::just(false);
    // Tests whether a boolean is present, not whether it is true: a reply of false enters this
    // branch and is emitted as false.
    if (auto b = result.asBool()) return core::Stream<bool>::just(*b);
    return core::Stream<bool>::fail(invalidResult(method, result));
  });
}

core::Stream<bool> PlatformChannelMidiConnection::connect(const std::string& handleId, Direction direction) {
  return invokeForBool(kConnectMethod, ValueMap{{kHandleIdKey, handleId}, {kDirectionKey, direction.code()}});
}

core::Stream<bool> PlatformChannelMidiConnection::disconnect(const std::string& handleId, Direction direction) {
  return invokeForBool(kDisconnectMethod, ValueMap{{kHandleIdKey, handleId}, {kDirectionKey, direction.code()}});
}

core::Stream<bool> PlatformChannelMidiConnection::sendMessage(const std::string& handleId,
                                                              const std::vector<int>& msg) {
  channels::Bytes bytes;
  bytes.reserve(msg.size());
  // Keeps the low 8 bits, so values outside 0 to 255 wrap: 300 (0x12C) is sent as 44 (0x2C) and -1
  // as 255.
  for (int v : msg) bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu));
  return invokeForBool(kSendMessageMethod, ValueMap{{kHandleIdKey, handleId}, {kMsgKey, std::move(bytes)}});
}

const core::Stream<MidiNotification>& PlatformChannelMidiConnection::getNotificationEventStream() {
  // Later calls return the same stream object. The reference points into this connection and must
  // not outlive it.
  if (!notificationStream_) notificationStream_ = notificationEvent_.receiveBroadcastStream().map(notificationFrom);
  return *notificationStream_;
}

const core::Stream<MidiMessage>& PlatformChannelMidiConnection::getMessageEventStream() {
  if (!messageStream_) messageStream_ = messageEvent_.receiveBroadcastStream().filterMap(messageFrom);
  return *messageStream_;
}

}  // namespace midi_connection
