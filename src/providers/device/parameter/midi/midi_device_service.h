#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "midi_connection/midi_connection.h"
#include "midi_connection/midi_types.h"
#include "providers/device/parameter/midi/traffic_tap.h"

namespace providers {

using ConnectedDevice = std::optional<midi_connection::MidiDeviceInfo>;

// Finds the device's editor ports among the computer's MIDI ports, opens and closes
// them as one pair, sends byte messages to the device, and republishes the plug-in's
// port notifications (debounced) and received blocks.
//
// The pair: the device's editor ports by name (device_port_rule.h: "Mirel" and "Editor",
// "MIDIIN3" / "MIDIOUT3", or the USB-MIDI driver's third cable; one device's input and
// output before ports of two; never the rest of the pair published last whose partner
// has gone; direct ports before bridged ones). When no name says which ports they are but a device named "Mirel" is
// listed, its port pairs are asked for the device's identity, all at once, with the
// identity request of every connection (6 attempts, 1000 ms apart), and the pair that
// answers as a Mirel or MirelMax is opened; nothing is sent to the ports of any other
// device. A pair that vanished or only half opened is closed,
// so the next connect starts clean; but connects may overlap, and a port that another
// connect is opening, or that the open pair holds, is left open (a published pair never
// has a closed port).
//
// connect, disconnect and sendMessage start when called; the returned stream only
// tells when they are done (one Unit), and may be ignored. Loop thread only.
class MidiDeviceService {
 public:
  explicit MidiDeviceService(midi_connection::MidiConnection& connection);
  MidiDeviceService(const MidiDeviceService&) = delete;
  MidiDeviceService& operator=(const MidiDeviceService&) = delete;

  // The open pair, or none.
  core::ValueStream<ConnectedDevice> connectedDevice() const { return connectedDevice_.stream(); }
  // The number of the connection now open, or none: a pair that takes the place of
  // none or of another pair is a new connection (the same pair published again is not).
  // What was sent on one connection belongs to it, and ends when it ends.
  std::optional<std::uint64_t> connection() const {
    return connectedDevice_.value() ? std::optional<std::uint64_t>(connections_) : std::nullopt;
  }
  // Port changes, the last of a burst 500 ms after it.
  core::Stream<midi_connection::MidiNotification> notification() const { return notification_.stream(); }
  // Received blocks, unchanged.
  core::Stream<midi_connection::MidiMessage> onMessage() const { return onMessage_.stream(); }
  // Every received block and every message handed to the plug-in for the device, for a
  // monitor to attach to.
  TrafficTap& traffic() { return traffic_; }

  // Finds and opens the pair, or checks that the open pair is still there;
  // forceReconnect closes a pair that is still there instead.
  core::Stream<core::Unit> connect(bool forceReconnect);
  // Closes the open pair, if any, without waiting for the plug-in's answers.
  core::Stream<core::Unit> disconnect();
  // Sends `msg` to the open output port; done when the plug-in has answered. Never
  // fails: without a pair nothing is sent.
  core::Stream<core::Unit> sendMessage(const std::vector<int>& msg, bool showLog = true);

 private:
  using PortLists = std::pair<std::vector<midi_connection::MidiDevice>, std::vector<midi_connection::MidiDevice>>;
  core::Stream<core::Unit> connectWith(const PortLists& ports, bool forceReconnect);
  // Opens the candidate pairs, asks them who they are and publishes the first that
  // answers as the device; closes the others (and all when none answers).
  core::Stream<core::Unit> findByIdentity(const std::vector<midi_connection::MidiDeviceInfo>& candidates);
  // The first of `pairs` whose input delivers an identity reply of a Mirel or MirelMax,
  // while the identity request goes to every output once a second.
  core::Stream<midi_connection::MidiDeviceInfo> identityAnswer(const std::vector<midi_connection::MidiDeviceInfo>& pairs);
  // Opens both ports; true when both opened (a port that did open alone is closed,
  // unless it is in use: see closeUnused).
  core::Stream<bool> connectPair(const midi_connection::MidiDeviceInfo& info);
  core::Stream<bool> openPort(const std::string& handleId, midi_connection::Direction direction);
  core::Stream<core::Unit> disconnectPair(const midi_connection::MidiDeviceInfo& info);
  // Asks the plug-in to close both ports; true when both answered true.
  core::Stream<bool> closePorts(const midi_connection::MidiDeviceInfo& info);
  // Closes a port that neither the open pair holds nor another connect is opening
  // (the plug-in handles requests in order: a later open reopens it); done at once
  // when it is in use.
  core::Stream<core::Unit> closeUnused(const std::string& handleId, midi_connection::Direction direction);
  void publish(ConnectedDevice pair);
  std::map<std::string, int>& opening(midi_connection::Direction direction);

  midi_connection::MidiConnection connection_;
  core::ValueHolder<ConnectedDevice> connectedDevice_{std::nullopt};
  std::uint64_t connections_ = 0;  // the number of the latest connection
  // The pair published last (kept when it closes), while a port of it is listed: a port
  // of it listed without its partner is not paired again (findEditorPorts).
  ConnectedDevice lastPublished_;
  // Opening requests the plug-in has not answered yet, per handle id and direction.
  std::map<std::string, int> openingInputs_, openingOutputs_;
  // Whether ports are being asked for the device's identity, and whether a connect came
  // meanwhile (the ports may have changed: it looks again when the asking ends).
  bool asking_ = false;
  bool lookAgain_ = false;
  core::EventSubject<midi_connection::MidiNotification> notification_;
  core::EventSubject<midi_connection::MidiMessage> onMessage_;
  TrafficTap traffic_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
