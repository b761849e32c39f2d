/*
 * Runs the life of one pair of MIDI ports, from listing through opening to sending and closing. A
 * connect lists the ports, keeps, drops or replaces the published pair, and finds a new one by
 * name or, failing that, by asking candidate ports for their identity. Both ways open ports
 * through the same counting step and end in the same publishing step. Closing spares ports that
 * the published pair holds or that another connect is still opening, which is what lets connects
 * overlap. Hence the order everywhere: the published pair and the counts are updated before unused
 * ports are closed.
 */
#include "providers/device/parameter/midi/midi_device_service.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "models/midi/identity.h"
#include "models/midi/message.h"
#include "models/midi/sysex.h"
#include "providers/device/parameter/midi/device_port_rule.h"
#include "providers/device/parameter/midi/sysex_receiver.h"

namespace providers {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;
using namespace std::chrono_literals;

namespace {

// Each new notification restarts the wait: changes at 0, 100 and 200 ms give a single notification
// at 700 ms.
constexpr auto kNotificationDebounce = 500ms;
// Asking ports who they are takes as long as the identity request of a connection may.
constexpr int kIdentityAttempts = 6;
// Used twice: as the gap between two requests and, times the 6 attempts, as the 6000 ms limit of
// the whole asking.
constexpr auto kIdentityTimeLimit = 1000ms;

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
  // Not debounced, unlike the notifications: dropping all but the last block of a burst would lose
  // data.
  subscriptions_.add(connection_.getMessageEventStream().listen(
      [this](const midi_connection::MidiMessage& m) {
        // Passed to the monitor before the listeners get it, so a block is recorded ahead of
        // whatever a listener sends in reply.
        traffic_.pass(traffic_log::Direction::in, m.msg);
        onMessage_.add(m);
      },
      core::logFailure("Receiving MIDI messages")));
}

// With forceReconnect a pair that is still listed is only closed here; opening it again takes
// another connect. When the pair has vanished, or there is none, the flag changes nothing and the
// search runs as usual.
core::Stream<core::Unit> MidiDeviceService::connect(bool forceReconnect) {
  auto lists = core::both(connection_.getMidiDevices(Direction::input), connection_.getMidiDevices(Direction::output));
  return core::launch(lists.switchMap([this, forceReconnect](const PortLists& ports) {
                             return connectWith(ports, forceReconnect);
                           })
                          .catchError([](const core::Error& e) {
                            // A failed listing ends as done, not as an error, and leaves the
                            // published pair untouched, since nothing was compared with it.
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
    // Both ports must still be listed; a pair with one port gone counts as lost.
    if (listed(inputs, pair->inputHandleId) && listed(outputs, pair->outputHandleId)) {
      if (forceReconnect) {
        core::log("Force reconnect target device.");
        return disconnectPair(*pair);
      }
      core::log("Target device is already connected.");
      return done();
    }
    core::log("Lost connection with connected device.");
    // Must come before the closing below: closeUnused leaves the ports of the published pair open,
    // so these would be skipped.
    publish(std::nullopt);
    // The plug-in may still hold the vanished ports open: close them first, so that
    // the next pair starts clean.
    before = core::both(closeUnused(pair->inputHandleId, Direction::input),
                        closeUnused(pair->outputHandleId, Direction::output))
                 .map([](const std::pair<core::Unit, core::Unit>&) { return core::Unit{}; });
  }

  // The pair last published says which port is left of a device that went; once
  // neither of its ports is listed it says nothing more.
  if (lastPublished_ && !listed(inputs, lastPublished_->inputHandleId) &&
      !listed(outputs, lastPublished_->outputHandleId))
    lastPublished_.reset();
  // Runs after the reset above, so a remembered pair counts only while at least one of its ports
  // is listed.
  const auto [input, output] = findEditorPorts(inputs, outputs, lastPublished_);
  if (!input || !output) {
    const auto candidates = identityCandidates(inputs, outputs);
    if (candidates.empty()) {
      core::log("Target device not found.");
      // Returned instead of a plain done, so that the ports of a vanished pair are closed even
      // when nothing takes their place.
      return before;
    }
    // Only one asking runs at a time. This connect ends without waiting for it, and however many
    // arrive meanwhile, they lead to one new search afterwards.
    if (asking_) {
      core::log("Target device identity already asked.");
      lookAgain_ = true;
      return before;
    }
    // Set before the old ports have finished closing, so a connect that arrives during the closing
    // does not start a second asking.
    asking_ = true;
    return before.switchMap([this, candidates](core::Unit) { return findByIdentity(candidates); });
  }
  MidiDeviceInfo info{input->handleId, output->handleId};
  return before.switchMap([this, info](core::Unit) { return connectPair(info).map([](bool) { return core::Unit{}; }); });
}

core::Stream<core::Unit> MidiDeviceService::findByIdentity(const std::vector<MidiDeviceInfo>& candidates) {
  std::vector<core::Stream<std::optional<MidiDeviceInfo>>> opens;
  for (const auto& pair : candidates) {
    core::log("Ask target device identity" + pairText(pair));
    // A pair counts as opened only if both its ports did. openPort turns errors into false, so one
    // failing port does not end the asking for the others.
    opens.push_back(core::both(openPort(pair.inputHandleId, Direction::input), openPort(pair.outputHandleId, Direction::output))
                        .map([pair](const std::pair<bool, bool>& opened) {
                          return opened.first && opened.second ? std::optional(pair) : std::nullopt;
                        }));
  }
  return core::merge(opens)
      .toList()
      .switchMap([this](const std::vector<std::optional<MidiDeviceInfo>>& opened) {
        std::vector<MidiDeviceInfo> pairs;
        for (const auto& pair : opened)
          if (pair) pairs.push_back(*pair);
        // With no pair open there is nobody to ask, so the result is known at once instead of
        // after 6000 ms.
        if (pairs.empty()) return core::just(std::optional<MidiDeviceInfo>());
        // The timeout arrives as an error and is turned into an empty result, so the step below
        // still runs, clears asking_ and closes the ports.
        return identityAnswer(pairs)
            .map([](const MidiDeviceInfo& pair) { return std::optional(pair); })
            .timeout(kIdentityAttempts * kIdentityTimeLimit)
            .onErrorReturn(std::nullopt);
      })
      .map([this, candidates](const std::optional<MidiDeviceInfo>& found) {
        asking_ = false;
        // An overlapping connect may have published a pair by name during the asking. That pair
        // stays, and the one found here is closed with the other candidates.
        if (found && !connectedDevice_.value()) {
          core::log("Connect target device" + pairText(*found));
          publish(*found);
        } else if (!found) {
          core::log("No target device answered identity.");
        }
        // Every other port that was opened for asking closes (all of them when the
        // answer came too late for an open pair).
        for (const auto& pair : candidates) {
          // Relies on the publishing above: closeUnused then recognises the ports of the chosen
          // pair and leaves them open.
          core::launch(closeUnused(pair.inputHandleId, Direction::input));
          core::launch(closeUnused(pair.outputHandleId, Direction::output));
        }
        // The flag is cleared before connecting, so a request noted during the new search is not
        // wiped out. asking_ is already false here, so that search may ask again.
        if (std::exchange(lookAgain_, false)) connect(false);
        return core::Unit{};
      });
}

core::Stream<MidiDeviceInfo> MidiDeviceService::identityAnswer(const std::vector<MidiDeviceInfo>& pairs) {
  // Each input reassembles on its own: a reply is only believed from the port it came in on.
  auto receivers = std::make_shared<std::map<std::string, SysExReceiver>>();
  // Naming the key creates an empty receiver for each asked input; the lookup below ignores blocks
  // from inputs without one.
  for (const auto& pair : pairs) (*receivers)[pair.inputHandleId];
  auto answers = connection_.getMessageEventStream().filterMap(
      [receivers, pairs](const midi_connection::MidiMessage& block) -> std::optional<MidiDeviceInfo> {
        const auto receiver = receivers->find(block.handleId);
        if (receiver == receivers->end()) return std::nullopt;
        // A reply may be spread over several blocks, so the receiver keeps its state between them,
        // and one block may complete no message or several.
        for (const auto& message : receiver->second.feed(block.msg)) {
          if (!midi::AppSysEx::checkIdentityReply(message)) continue;
          for (const auto& pair : pairs)
            if (pair.inputHandleId == block.handleId) return pair;
        }
        return std::nullopt;
      });
  const midi::Message request = midi::SysEx::buildUnivNonRTSysEx();
  // Yields no value itself and is merged only for its sending: at once through the extra first
  // value, then once a second, until an answer or the time limit ends it.
  auto asking = core::periodic(kIdentityTimeLimit).startWith(-1).filterMap(
      [this, pairs, request](std::int64_t) -> std::optional<MidiDeviceInfo> {
        for (const auto& pair : pairs) {
          traffic_.pass(traffic_log::Direction::out, request);
          // A failed send is not an answer either way; the next round tries that output again.
          core::launch(connection_.sendMessage(pair.outputHandleId, request).onErrorReturn(false));
        }
        return std::nullopt;
      });
  return core::merge(answers, asking).first();
}

std::map<std::string, int>& MidiDeviceService::opening(Direction direction) {
  return direction == Direction::input ? openingInputs_ : openingOutputs_;
}

// Counts the port as being opened while the plug-in's answer is awaited.
core::Stream<bool> MidiDeviceService::openPort(const std::string& handleId, Direction direction) {
  // Deferred so that the count goes up only when the opening really starts; a stream nobody
  // listens to leaves no count behind.
  return core::defer([this, handleId, direction] {
    ++opening(direction)[handleId];
    // Errors become false before the count is taken down. The other way round, a failed opening
    // would stay counted and closeUnused would never close that port.
    return connection_.connect(handleId, direction).onErrorReturn(false).tap([this, handleId, direction](bool) {
      // Two connects opening one port count 1, 2, then 1 and 0 as the answers come. The entry is
      // erased at 0 because closeUnused tests whether it exists, not its value.
      if (--opening(direction)[handleId] == 0) opening(direction).erase(handleId);
    });
  });
}

core::Stream<bool> MidiDeviceService::connectPair(const MidiDeviceInfo& info) {
  auto opened = core::both(openPort(info.inputHandleId, Direction::input), openPort(info.outputHandleId, Direction::output));
  return opened.map([this, info](const std::pair<bool, bool>& result) {
    if (result.first && result.second) {
      core::log("Connect target device" + pairText(info));
      publish(info);
      return true;
    }
    // Both openings are already counted down here, so closeUnused is held back only by other
    // connects or by the published pair.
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
  // Checked when the function is called, not when its stream is listened to, so callers must bring
  // the published pair up to date first.
  if (published || opening(direction).count(handleId)) return done();
  return connection_.disconnect(handleId, direction).onErrorReturn(false).map([](bool) { return core::Unit{}; });
}

void MidiDeviceService::publish(ConnectedDevice pair) {
  // Compared before the value is replaced. Closing counts too: none to A gives 1, A to none 2,
  // none to A again 3, while publishing A twice in a row adds nothing.
  if (pair != connectedDevice_.value()) ++connections_;
  // Publishing none leaves this as it is, so the next search still knows which pair went.
  if (pair) lastPublished_ = pair;
  connectedDevice_.add(std::move(pair));
}

core::Stream<bool> MidiDeviceService::closePorts(const MidiDeviceInfo& info) {
  // Each failure becomes false on its own, so an error on the input does not hide the result of
  // the output.
  return core::both(connection_.disconnect(info.inputHandleId, Direction::input).onErrorReturn(false),
                    connection_.disconnect(info.outputHandleId, Direction::output).onErrorReturn(false))
      .map([](const std::pair<bool, bool>& result) { return result.first && result.second; });
}

core::Stream<core::Unit> MidiDeviceService::disconnectPair(const MidiDeviceInfo& info) {
  // Withdrawn before the ports close, so sendMessage stops using the output at once.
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
  // Recorded before the plug-in answers, so a message whose sending then fails is in the traffic
  // as well.
  traffic_.pass(traffic_log::Direction::out, msg);
  return core::launch(connection_.sendMessage(pair->outputHandleId, msg).onErrorReturn(false).map([msg, showLog](bool sent) {
    if (showLog) core::log(sent ? "Send midi message: " + midi::listText(msg) : std::string("Failed to send midi message."));
    return core::Unit{};
  }));
}

}  // namespace providers
