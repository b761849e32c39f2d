// The MIDI plug-in (ferry) through its registrar, as the editor's host drives it, on
// the fake MIDI system: any calls on its three channels (and on a channel it does not
// serve), interleaved with what the MIDI system does — blocks from the device, ports
// that come and go, ports that refuse, time for the device watch — and with the
// registrar going away. The blocks go through the Windows backend's input logic
// (onDriverInput) and new ports' names through its name conversion (productName).
//
// Input: records (support/records.h); kind % 12 is the action:
//   0–3  a call, the payload as is, on device_method / notification_event /
//        message_event / a channel ferry does not serve
//   4    a block on input port kind / 12 (payload: the block)
//   5    a short message on input port kind / 12 (payload: 4 bytes, packed as the
//        Windows driver packs it)
//   6    the Windows driver hands back input port kind / 12's receive buffer
//        (payload: message selector, param1 ×4, bytes recorded ×2, buffer bytes)
//   7    a port is plugged in (payload: direction, name length n, n UTF-16 units low
//        byte first, the interface path)
//   8    port kind / 12 is unplugged
//   9    port kind / 12 refuses (payload bits: 1 open, 2 close, 4 send) and the
//        largest block (payload bytes 1–2; 0: no limit)
//   10   time passes (payload: milliseconds ×2)
//   11   the loop runs; with payload byte 0 odd, the registrar is destroyed first
//
// Checked: every call answered exactly once with a readable envelope of the kind its
// method promises; events of the right shape; a block reported sent went to a port.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi_connection/channel_names.h"
#include "midi_connection/native/backends/fake/fake_midi_backend.h"
#include "midi_connection/native/backends/winmm/winmm_logic.h"
#include "midi_connection/native/ferry.h"
#include "support/check.h"
#include "support/plugin_host.h"
#include "support/records.h"

namespace {

using fuzz_support::Bytes;
using fuzz_support::check;
using fuzz_support::MethodReply;
using fuzz_support::Value;
using midi_connection::PortDirection;
using midi_connection::fake::FakeMidiSystem;
using midi_connection::fake::FakePortId;
using Kind = MethodReply::Kind;

constexpr std::size_t kActions = 12;
constexpr const char* kChannels[] = {midi_connection::kDeviceMethodChannel,
                                     midi_connection::kNotificationEventChannel,
                                     midi_connection::kMessageEventChannel, "midi_connection/other"};

struct Port {
  FakePortId id;
  PortDirection direction;
};

// The test's view of one run: the MIDI system behind the plug-in and what it was given.
struct Run {
  std::shared_ptr<FakeMidiSystem> system = std::make_shared<FakeMidiSystem>();
  std::vector<Port> ports;
  std::vector<Bytes> blocksFed;

  void plug(PortDirection direction, std::string name, std::string path = {}) {
    ports.push_back({system->addPort(direction, std::move(name), std::move(path)), direction});
  }
  const Port& port(std::size_t pick) const { return ports[pick % ports.size()]; }
  void feed(std::size_t pick, const Bytes& block) {
    if (system->feed(port(pick).id, block)) blocksFed.push_back(block);
  }
  bool wasSent(const Bytes& block) const {
    return std::any_of(ports.begin(), ports.end(), [&](const Port& p) {
      const auto sent = system->sent(p.id);
      return std::find(sent.begin(), sent.end(), block) != sent.end();
    });
  }
};

bool isText(const Value* value) { return value != nullptr && value->asText() != nullptr; }

// What the answer to `message` on `channel` must look like.
void checkAnswer(const Run& run, const fuzz_support::PluginHost& host, const std::string& channel,
                 const Bytes& message, const MethodReply& reply) {
  if (!host.registered()) return;  // the host answers for a plug-in that has gone
  const auto call = channels::decodeMethodCall(message);
  if (!call.ok() || channel == kChannels[3]) {
    check(reply.kind == Kind::notImplemented, "a malformed call or an unknown channel is not implemented");
    return;
  }
  const std::string& method = call.value().method;
  if (channel != midi_connection::kDeviceMethodChannel) {
    if (method == "listen") check(reply == MethodReply{Kind::success, Value(), {}}, "listen succeeds");
    if (method == "cancel") {
      check(reply.kind == Kind::success || (reply.kind == Kind::error && reply.error.code == "error"),
            "cancel succeeds, or says nothing listened");
    }
    if (method != "listen" && method != "cancel") check(reply.kind == Kind::notImplemented, "only listen and cancel");
    return;
  }
  using namespace midi_connection;
  if (method == kGetMidiDevicesMethod || method == kGetMidiSystemsMethod) {
    check(reply.kind == Kind::success && reply.result.asList() != nullptr, "a list");
    for (const Value& entry : *reply.result.asList()) {
      if (method == kGetMidiSystemsMethod) {
        check(entry.asText() != nullptr, "a system is a name");
      } else {
        check(isText(entry.find(kHandleIdKey)) && isText(entry.find(kNameKey)), "a port is a handle id and a name");
      }
    }
  } else if (method == kConnectMethod || method == kDisconnectMethod || method == kSendMessageMethod) {
    check(reply.kind == Kind::success && reply.result.asBool().has_value(), "true or false");
    const Value* msg = call.value().arguments.find(kMsgKey);
    if (method == kSendMessageMethod && *reply.result.asBool() && msg != nullptr && msg->asBytes() != nullptr &&
        !msg->asBytes()->empty()) {
      check(run.wasSent(*msg->asBytes()), "a block reported sent went to a port");
    }
  } else {
    check(reply.kind == Kind::notImplemented, "an unknown method is not implemented");
  }
}

void checkNotification(const MethodReply& event) {
  check(event.kind == Kind::success, "a notification is a success event");
  const auto code = event.result.get<std::int32_t>();
  check(code != nullptr && (*code == midi_connection::kPortsAdded || *code == midi_connection::kPortsRemoved),
        "ports added or removed");
}

void checkMessage(const Run& run, const MethodReply& event) {
  check(event.kind == Kind::success, "a message is a success event");
  const Value* msg = event.result.find(midi_connection::kMsgKey);
  check(isText(event.result.find(midi_connection::kHandleIdKey)) && msg != nullptr && msg->asBytes() != nullptr,
        "a message is a handle id and bytes");
  check(std::find(run.blocksFed.begin(), run.blocksFed.end(), *msg->asBytes()) != run.blocksFed.end(),
        "a message carries a block the device sent");
}

// The driver hands back a receive buffer (or another message) as the Windows backend
// gets it; what onDriverInput makes of it is fed to the port.
void driverInput(Run& run, std::size_t pick, const fuzz_support::Record& record) {
  static constexpr std::uint32_t kMessages[] = {midi_connection::winmm::kMimLongData, midi_connection::winmm::kMimData,
                                                midi_connection::winmm::kMimOpen, midi_connection::winmm::kMimClose};
  const std::uint32_t message = kMessages[record.number(0, 1) % std::size(kMessages)];
  std::array<std::uint8_t, midi_connection::winmm::kReceiveBufferBytes> buffer{};
  const auto filled = record.rest(7);
  std::copy_n(filled.begin(), std::min(filled.size(), buffer.size()), buffer.begin());
  std::array<std::uint8_t, 3> shortMessage{};
  const auto action = midi_connection::winmm::onDriverInput(message, record.number(1, 4), buffer,
                                                             static_cast<std::uint32_t>(record.number(5, 2)),
                                                             shortMessage);
  check(action.block.size() <= buffer.size(), "a block stays within the receive buffer");
  if (!action.block.empty()) run.feed(pick, Bytes(action.block.begin(), action.block.end()));
}

// A port as the Windows backend would list it: its name converted from UTF-16, or a
// port without a name when it does not fit.
void plugPort(Run& run, const fuzz_support::Record& record) {
  const PortDirection direction = record.number(0, 1) % 2 == 0 ? PortDirection::input : PortDirection::output;
  const std::size_t units = record.number(1, 1);
  std::u16string name;
  for (std::size_t i = 0; i < units; ++i) name.push_back(static_cast<char16_t>(record.number(2 + 2 * i, 2)));
  const auto path = record.rest(2 + 2 * units);
  if (const auto converted = midi_connection::winmm::productName(name)) {
    run.plug(direction, *converted, std::string(path.begin(), path.end()));
  } else {
    run.ports.push_back({run.system->addUnnamedPort(direction), direction});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run;
  run.plug(PortDirection::input, "Mirel Editor");
  run.plug(PortDirection::output, "Mirel Editor");
  run.plug(PortDirection::output, "Zeta", "\\\\?\\usb#vid_1234&pid_0042#6&2bd5a2f1&0&3#{6994ad04-93ef-11d0}");
  run.ports.push_back({run.system->addUnnamedPort(PortDirection::input), PortDirection::input});

  fuzz_support::PluginHost host("ferry");
  midi_connection::Ferry::RegisterWithRegistrar(host.registrar(),
                                                std::make_unique<midi_connection::fake::FakeMidiBackend>(run.system));
  host.collect(midi_connection::kNotificationEventChannel, checkNotification);
  host.collect(midi_connection::kMessageEventChannel, [&run](const MethodReply& event) { checkMessage(run, event); });

  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    const std::size_t pick = record->kind / kActions;
    switch (record->kind % kActions) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const std::string channel = kChannels[record->kind % kActions];
        const Bytes message(record->payload.begin(), record->payload.end());
        host.call(channel, message, [&run, &host, channel, message](const MethodReply& reply) {
          checkAnswer(run, host, channel, message, reply);
        });
        break;
      }
      case 4:
        run.feed(pick, Bytes(record->payload.begin(), record->payload.end()));
        break;
      case 5:
        if (run.system->feedShortMessage(run.port(pick).id, static_cast<std::uint32_t>(record->number(0, 4)))) {
          const auto packed = record->number(0, 4);
          run.blocksFed.push_back({static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                   static_cast<std::uint8_t>(packed >> 16)});
        }
        break;
      case 6:
        driverInput(run, pick, *record);
        break;
      case 7:
        plugPort(run, *record);
        break;
      case 8:
        run.system->unplug(run.port(pick).id);
        break;
      case 9: {
        const FakePortId id = run.port(pick).id;
        const auto refuses = record->number(0, 1);
        run.system->setOpenFails(id, (refuses & 1) != 0);
        run.system->setCloseFails(id, (refuses & 2) != 0);
        run.system->setSendFails(id, (refuses & 4) != 0);
        const auto largest = record->number(1, 2);
        run.system->setMaxBlockSize(largest == 0 ? SIZE_MAX : largest);
        break;
      }
      case 10:
        host.wait(*record);
        break;
      default:
        host.runOrGoAway(*record);
        break;
    }
  }
  host.run();
  return 0;
}
