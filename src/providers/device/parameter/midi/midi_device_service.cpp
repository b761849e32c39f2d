/*
 * Looks for the device's input and output ports in the plug-in's lists, opens both and publishes
 * them as one pair, which sendMessage then uses. connect hands the lists to connectWith, which
 * keeps the held pair, closes it, or replaces a vanished one through connectPair. connectedDevice_
 * tells what is published and the opening counts tell which answers are still awaited; closeUnused
 * reads both before it closes a port. Failed plug-in requests turn into false or a finished
 * stream, so callers are not handed an error.
 */
#include "providers/device/parameter/midi/midi_device_service.h"

#include <algorithm>
#include <chrono>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "models/midi/message.h"

namespace providers {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;
using namespace std::chrono_literals;

namespace {

constexpr auto kNotificationDebounce = 500ms;

// "IN [0] Mirel Editor　(handle: …)": the space before "(handle" is U+3000.
void logPorts(const char* prefix, const std::vector<MidiDevice>& ports) {
  for (std::size_t i = 0; i < ports.size(); ++i)
    core::log(std::string(prefix) + "[" + std::to_string(i) + "] " + ports[i].name + "\u3000(handle: " +
              ports[i].handleId + ")");
}

bool listed(const std::vector<MidiDevice>& ports, const std::string& handleId) {
  return std::any_of(ports.begin(), ports.end(), [&](const MidiDevice& p) { return p.handleId == handleId; });
}

std::string pairText(const MidiDeviceInfo& info) {
  return "(input: " + info.inputHandleId + ", output: " + info.outputHandleId + ").";
}

core::Stream<core::Unit> done() { return core::just(core::Unit{}); }

}  // namespace

MidiDeviceService::MidiDeviceService(midi_connection::MidiConnection& connection) : connection_(connection) {
  // Both streams are listened to before any port is opened: the plug-in hands its
  // message callback to a port when the port opens.
  subscriptions_.add(connection_.getNotificationEventStream().debounce(kNotificationDebounce).listen(
      [this](const midi_connection::MidiNotification& n) { notification_.add(n); },
      core::logFailure("MIDI port notifications")));
  subscriptions_.add(connection_.getMessageEventStream().listen(
      [this](const midi_connection::MidiMessage& m) {
        // Handed to the tap first, so a monitor gets the block before any message that a listener
        // sends in response to it.
        traffic_.pass(traffic_log::Direction::in, m.msg);
        onMessage_.add(m);
      },
      core::logFailure("Receiving MIDI messages")));
}

std::optional<MidiDevice> MidiDeviceService::findTargetDevice(const std::vector<MidiDevice>& ports,
                                                              const std::vector<std::string>& words) {
  // The order of the ports decides, not the order of the words: with "Mirel MIDIIN3" listed before
  // "Mirel Editor", the first is taken even though "Editor" is the first word.
  for (const auto& port : ports) {
    if (port.name.find("Mirel") == std::string::npos) continue;
    for (const auto& word : words)
      if (port.name.find(word) != std::string::npos) return port;
  }
  return std::nullopt;
}

std::optional<MidiDevice> MidiDeviceService::findDeviceInput(const std::vector<MidiDevice>& inputs) {
  return findTargetDevice(inputs, {"Editor", "MIDIIN3"});
}

std::optional<MidiDevice> MidiDeviceService::findDeviceOutput(const std::vector<MidiDevice>& outputs) {
  return findTargetDevice(outputs, {"Editor", "MIDIOUT3"});
}

core::Stream<core::Unit> MidiDeviceService::connect(bool forceReconnect) {
  auto lists = core::both(connection_.getMidiDevices(Direction::input), connection_.getMidiDevices(Direction::output));
  return core::launch(lists.switchMap([this, forceReconnect](const PortLists& ports) {
                             return connectWith(ports, forceReconnect);
                           })
                          .catchError([](const core::Error& e) {
                            // When either list fails, connectWith does not run, so a pair that is
                            // open stays published.
                            core::log("Failed to list MIDI ports: " + e.message);
                            return done();
                          }));
}

core::Stream<core::Unit> MidiDeviceService::connectWith(const PortLists& ports, bool forceReconnect) {
  const auto& [inputs, outputs] = ports;
  logPorts("IN ", inputs);
  logPorts("OUT", outputs);

  core::Stream<core::Unit> before = done();
  if (const ConnectedDevice pair = connectedDevice_.value()) {
    // Both ports must still be listed under their handle ids; if just one is gone, the whole pair
    // counts as lost.
    if (listed(inputs, pair->inputHandleId) && listed(outputs, pair->outputHandleId)) {
      if (forceReconnect) {
        core::log("Force reconnect target device.");
        // This call only closes the pair. Opening it again takes another connect, which then finds
        // no published pair.
        return disconnectPair(*pair);
      }
      core::log("Target device is already connected.");
      return done();
    }
    core::log("Lost connection with connected device.");
    // Must come before the closing below: closeUnused leaves a port alone while the published pair
    // holds it.
    publish(std::nullopt);
    // The plug-in may still hold the vanished ports open: close them first, so that
    // the next pair starts clean.
    before = core::both(closeUnused(pair->inputHandleId, Direction::input),
                        closeUnused(pair->outputHandleId, Direction::output))
                 .map([](const std::pair<core::Unit, core::Unit>&) { return core::Unit{}; });
  }

  const auto input = findDeviceInput(inputs);
  const auto output = findDeviceOutput(outputs);
  if (!input || !output) {
    core::log("Target device not found.");
    // Returns the closing of the lost ports, not done(), so that it is still carried out when
    // there is no new pair to open.
    return before;
  }
  MidiDeviceInfo info{input->handleId, output->handleId};
  // Opening starts once the old ports are dealt with. The result is dropped here; a failure shows
  // in the log and in no pair being published.
  return before.switchMap([this, info](core::Unit) { return connectPair(info).map([](bool) { return core::Unit{}; }); });
}

// Each direction has its own counts, so an input and an output with the same handle id are not
// mixed up.
std::map<std::string, int>& MidiDeviceService::opening(Direction direction) {
  return direction == Direction::input ? openingInputs_ : openingOutputs_;
}

// Counts the port as being opened while the plug-in's answer is awaited.
core::Stream<bool> MidiDeviceService::openPort(const std::string& handleId, Direction direction) {
  return core::defer([this, handleId, direction] {
    // Counted when the stream is listened to, not when it is built; an id not yet in the map
    // starts from zero.
    ++opening(direction)[handleId];
    // The error becomes false before the tap, so a failed opening is also taken off the count.
    return connection_.connect(handleId, direction).onErrorReturn(false).tap([this, handleId, direction](bool) {
      // With two overlapping connects the count goes 2, 1, 0, and the port stays protected until
      // the second answer. The entry must go at zero because closeUnused tests for its presence,
      // not its number.
      if (--opening(direction)[handleId] == 0) opening(direction).erase(handleId);
    });
  });
}

core::Stream<bool> MidiDeviceService::connectPair(const MidiDeviceInfo& info) {
  auto opened = core::both(openPort(info.inputHandleId, Direction::input), openPort(info.outputHandleId, Direction::output));
  return opened.map([this, info](const std::pair<bool, bool>& result) {
    if (result.first && result.second) {
      core::log("Connect target device" + pairText(info));
      // Published only after both ports have opened, so nobody sends to half a pair.
      publish(info);
      return true;
    }
    // Both answers are in, so this attempt no longer counts as opening the ports; closeUnused
    // spares them only for another connect or the published pair.
    core::log("Failed to connect target device" + pairText(info));
    // A port that opened alone would stay open with nobody using it.
    if (result.first) core::launch(closeUnused(info.inputHandleId, Direction::input));
    if (result.second) core::launch(closeUnused(info.outputHandleId, Direction::output));
    return false;
  });
}

core::Stream<core::Unit> MidiDeviceService::closeUnused(const std::string& handleId, Direction direction) {
  const ConnectedDevice pair = connectedDevice_.value();
  const bool published = pair && (direction == Direction::input ? pair->inputHandleId : pair->outputHandleId) == handleId;
  // Checked at the moment of the call, and against the given direction only.
  if (published || opening(direction).count(handleId)) return done();
  return connection_.disconnect(handleId, direction).onErrorReturn(false).map([](bool) { return core::Unit{}; });
}

void MidiDeviceService::publish(ConnectedDevice pair) {
  // Raised before the pair is stored, so a listener told of the change already reads the new
  // number from connection(). From none, opening a pair gives 1, publishing it again keeps 1,
  // closing it gives 2 (connection() is then none), and the next pair is 3.
  if (pair != connectedDevice_.value()) ++connections_;
  connectedDevice_.add(std::move(pair));
}

core::Stream<bool> MidiDeviceService::closePorts(const MidiDeviceInfo& info) {
  // Each error is turned into false on its own, so one port's failure does not end the wait for
  // the other.
  return core::both(connection_.disconnect(info.inputHandleId, Direction::input).onErrorReturn(false),
                    connection_.disconnect(info.outputHandleId, Direction::output).onErrorReturn(false))
      .map([](const std::pair<bool, bool>& result) { return result.first && result.second; });
}

core::Stream<core::Unit> MidiDeviceService::disconnectPair(const MidiDeviceInfo& info) {
  // Withdrawn before the ports are closed, so no new message is sent to a port on its way out and
  // waiting requests end at once.
  publish(std::nullopt);
  return closePorts(info).map([info](bool closed) {
    core::log(std::string(closed ? "Disconnect" : "Failed to disconnect") + " target device" + pairText(info));
    return core::Unit{};
  });
}

core::Stream<core::Unit> MidiDeviceService::disconnect() {
  const ConnectedDevice pair = connectedDevice_.value();
  if (!pair) return done();
  return core::launch(disconnectPair(*pair));
}

core::Stream<core::Unit> MidiDeviceService::sendMessage(const std::vector<int>& msg, bool showLog) {
  const ConnectedDevice pair = connectedDevice_.value();
  if (!pair) {
    if (showLog) core::log("Failed to send midi message(device not connected).");
    return done();
  }
  // The tap gets the message before the plug-in has answered, so it also includes messages whose
  // sending then fails.
  traffic_.pass(traffic_log::Direction::out, msg);
  // A failed send ends with the same Unit as a successful one; only the log tells them apart.
  return core::launch(connection_.sendMessage(pair->outputHandleId, msg).onErrorReturn(false).map([msg, showLog](bool sent) {
    if (showLog) core::log(sent ? "Send midi message: " + midi::listText(msg) : std::string("Failed to send midi message."));
    return core::Unit{};
  }));
}

}  // namespace providers
