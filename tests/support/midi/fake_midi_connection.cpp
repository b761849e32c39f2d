/*
 * Plays a MIDI plug-in in memory, on the program's scheduler, with simulated devices behind some
 * of its ports. A message sent to an open output port goes straight into the device's responder.
 * What the device sends comes back through a callback, is logged and possibly cut up, and waits as
 * a timer until its latency has passed. The port list, the sets of open handles and the handles
 * kept per device describe the same ports, so whatever adds or removes a port updates them
 * together. Connecting must come before sending or receiving, since closed ports carry nothing.
 */
#include "support/midi/fake_midi_connection.h"

#include <algorithm>
#include <cstdio>

#include "channels/method_channel.h"
#include "support/bytes.h"

namespace test_support {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiMessage;
using midi_connection::MidiNotification;

namespace {
core::Error pluginError(const std::string& what) {
  return channels::channelError("midi_connection/device_method", channels::ChannelError{"error", what, {}});
}
}  // namespace

FakeMidiConnection::FakeMidiConnection() = default;

// Deliveries and the devices' timers hold `this`: they go first.
FakeMidiConnection::~FakeMidiConnection() {
  deliveries_.clear();
  devices_.clear();
}

// Pending deliveries and device timers go before the sessions they came from. Ports without a
// device stay listed, but their open state is cleared too. The handle counters run on, so a device
// added later never gets an old id.
void FakeMidiConnection::removeDevices() {
  deliveries_.clear();
  clock_.clear();
  devices_.clear();
  std::erase_if(ports_, [](const Port& p) { return p.device >= 0; });
  openInputs_.clear();
  openOutputs_.clear();
}

// Gives "in-001", "in-002" and so on, with a separate count for "out". The zero padding makes the
// text order in getMidiDevices() match the order of creation up to 999.
std::string FakeMidiConnection::newHandle(Direction direction) {
  char id[16];
  const bool in = direction == Direction::input;
  std::snprintf(id, sizeof id, "%s-%03d", in ? "in" : "out", in ? nextIn_++ : nextOut_++);
  return id;
}

sim::Session& FakeMidiConnection::addDevice(DeviceOptions options) {
  // Replaces any clock the caller put in the config, so the device runs on the test's virtual
  // time.
  options.config.clock = &clock_;
  auto d = std::make_unique<Device>();
  d->options = options;
  d->session = options.card ? std::make_unique<sim::Session>(options.config, *options.card)
                            : std::make_unique<sim::Session>(options.config);
  // The position the device gets from the push_back below. The callbacks keep this index, which
  // stays right because devices are only removed all at once.
  const std::size_t index = devices_.size();
  d->session->responder().setOnSend([this, index](const midi::Message& block) { fromDevice(index, block); });
  d->session->responder().setOnPortsChanged([this, index](bool present) { portsChanged(index, present); });
  devices_.push_back(std::move(d));
  addPortsOf(index);  // there from the start: no notification
  return *devices_.back()->session;
}

void FakeMidiConnection::addPort(Direction direction, std::string name) {
  ports_.push_back(Port{direction, std::move(name), newHandle(direction), -1});
}

// Also runs on a replug: the fresh handles mean that neither the open state nor the connect
// answers set for the old ones carry over.
void FakeMidiConnection::addPortsOf(std::size_t index) {
  Device& d = *devices_[index];
  d.inputHandle = newHandle(Direction::input);
  d.outputHandle = newHandle(Direction::output);
  ports_.push_back(Port{Direction::input, d.options.inputName, d.inputHandle, static_cast<int>(index)});
  ports_.push_back(Port{Direction::output, d.options.outputName, d.outputHandle, static_cast<int>(index)});
}

// Clearing the device's own handle makes fromDevice() send with an empty input, which is dropped
// on arrival.
void FakeMidiConnection::removePort(const std::string& handleId) {
  openInputs_.erase(handleId);
  openOutputs_.erase(handleId);
  std::erase_if(ports_, [&](const Port& p) { return p.handleId == handleId; });
  for (auto& d : devices_) {
    if (d->inputHandle == handleId) d->inputHandle.clear();
    if (d->outputHandle == handleId) d->outputHandle.clear();
  }
}

void FakeMidiConnection::portsChanged(std::size_t index, bool present) {
  Device& d = *devices_[index];
  const int device = static_cast<int>(index);
  if (present) {
    addPortsOf(index);
  } else {
    openInputs_.erase(d.inputHandle);
    openOutputs_.erase(d.outputHandle);
    std::erase_if(ports_, [device](const Port& p) { return p.device == device; });
    d.inputHandle.clear();
    d.outputHandle.clear();
  }
  // Sent last, so a listener that asks for the ports in response finds the list already changed.
  notificationSubject_.add(present ? MidiNotification::msgObjectAdded : MidiNotification::msgObjectRemoved);
}

void FakeMidiConnection::fromDevice(std::size_t index, const midi::Message& block) {
  // The handle is taken at sending time: a block still on its way when the device is unplugged and
  // replugged carries the old id and is lost.
  const std::string input = devices_[index]->inputHandle;
  // Logged whole and at sending time, even if no open port will pass it on.
  traffic_.push_back(Traffic{static_cast<long>(clock_.now()), false, input, block});
  std::vector<std::vector<int>> pieces;
  if (delivery_.blockSize == 0 || block.size() <= delivery_.blockSize) {
    pieces.push_back(block);
  } else {
    // With a blockSize of 4, a block of 10 bytes becomes pieces of 4, 4 and 2.
    for (std::size_t at = 0; at < block.size(); at += delivery_.blockSize)
      pieces.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at),
                          block.begin() + static_cast<std::ptrdiff_t>(std::min(block.size(), at + delivery_.blockSize)));
  }
  // A note-on for note 60 at velocity 100, after the last piece: it falls between blocks, never
  // inside a cut one.
  if (delivery_.shortMessagesBetween) pieces.push_back({0x90, 0x3C, 0x64});
  // A shorter latency does not let a block overtake one the device sent before it.
  const long at = std::max(static_cast<long>(clock_.now()) + delivery_.latencyMs, lastDeliveryAt_);
  // A block sent at 0 with latency 100 is due at 100; one sent at 10 with latency 1 would be due
  // at 11 and is held until 100.
  lastDeliveryAt_ = at;
  const std::uint64_t id = nextDelivery_++;
  // Whether the port is open is checked on arrival, so a port opened while the block is under way
  // still receives it.
  deliveries_.emplace(id, core::scheduler().schedule(core::Duration(at - static_cast<long>(clock_.now())), [this, id, input, pieces] {
    deliveries_.erase(id);
    // Only an open input port passes the device's bytes on.
    if (input.empty() || !openInputs_.count(input)) return;
    for (const auto& p : pieces) messageSubject_.add(MidiMessage{p, input});
  }));
}

// Skips latency, cutting and the queue, so it can overtake device blocks still on their way. A
// closed port drops the block without logging it.
void FakeMidiConnection::deliver(const std::string& inputHandleId, std::vector<int> block) {
  if (!openInputs_.count(inputHandleId)) return;
  traffic_.push_back(Traffic{static_cast<long>(clock_.now()), false, inputHandleId, block});
  messageSubject_.add(MidiMessage{std::move(block), inputHandleId});
}

// The pointer goes into ports_ and holds only until a port is added or removed.
const FakeMidiConnection::Port* FakeMidiConnection::findPort(const std::string& handleId, Direction direction) const {
  for (const auto& p : ports_)
    if (p.handleId == handleId && p.direction == direction) return &p;
  return nullptr;
}

std::string FakeMidiConnection::inputHandleOf(std::size_t device) const { return devices_.at(device)->inputHandle; }
std::string FakeMidiConnection::outputHandleOf(std::size_t device) const { return devices_.at(device)->outputHandle; }

bool FakeMidiConnection::isOpen(const std::string& handleId) const {
  return openInputs_.count(handleId) > 0 || openOutputs_.count(handleId) > 0;
}

std::vector<std::string> FakeMidiConnection::sentHex() const {
  std::vector<std::string> out;
  for (const auto& t : traffic_)
    if (t.toDevice) out.push_back(hexText(t.bytes));
  return out;
}

core::Stream<std::vector<MidiDevice>> FakeMidiConnection::getMidiDevices(Direction direction) {
  return core::Stream<std::vector<MidiDevice>>::fromAsync([this, direction](core::Resolver<std::vector<MidiDevice>> r) {
    calls_.push_back("getMidiDevices " + std::string(direction.name()));
    if (listingFails_) return r.reject(pluginError("listing failed"));
    std::vector<MidiDevice> list;
    for (const auto& p : ports_)
      if (p.direction == direction) list.push_back(MidiDevice{p.name, p.handleId});
    std::sort(list.begin(), list.end(), [](const MidiDevice& a, const MidiDevice& b) { return a.handleId < b.handleId; });
    r.resolve(std::move(list));
  });
}

core::Stream<bool> FakeMidiConnection::connect(const std::string& handleId, Direction direction) {
  return core::Stream<bool>::fromAsync([this, handleId, direction](core::Resolver<bool> r) {
    calls_.push_back("connect " + handleId + " " + std::string(direction.name()));
    auto answer = connectAnswers_.count(handleId) ? connectAnswers_[handleId] : Answer::normal;
    // Queued answers are used up before the standing one: after {refuse, fail}, the first connect
    // gives false, the second an error, and the third follows the standing answer.
    if (auto next = nextConnectAnswers_.find(handleId); next != nextConnectAnswers_.end() && !next->second.empty()) {
      answer = next->second.front();
      next->second.pop_front();
    }
    // Comes before the port lookup, so a forced failure is an error even for a handle that does
    // not exist.
    if (answer == Answer::fail) return r.reject(pluginError("connect failed"));
    if (answer == Answer::refuse || !findPort(handleId, direction)) return r.resolve(false);
    // Opening an open port closes and opens it again, as the plug-in does.
    openSet(direction).insert(handleId);
    r.resolve(true);
  });
}

core::Stream<bool> FakeMidiConnection::disconnect(const std::string& handleId, Direction direction) {
  return core::Stream<bool>::fromAsync([this, handleId, direction](core::Resolver<bool> r) {
    calls_.push_back("disconnect " + handleId + " " + std::string(direction.name()));
    // True only if the port was open, so a second disconnect gives false.
    r.resolve(openSet(direction).erase(handleId) > 0);
  });
}

core::Stream<bool> FakeMidiConnection::sendMessage(const std::string& handleId, const std::vector<int>& msg) {
  return core::Stream<bool>::fromAsync([this, handleId, msg](core::Resolver<bool> r) {
    const Port* port = findPort(handleId, Direction::output);
    if (!port || !openOutputs_.count(handleId)) return r.resolve(false);
    std::vector<int> bytes;
    bytes.reserve(msg.size());
    for (int v : msg) bytes.push_back(v & 0xFF);  // the plug-in sends the low 8 bits
    // Logged before the device gets it, so a reply made during receive() stands after its request
    // in the traffic.
    traffic_.push_back(Traffic{static_cast<long>(clock_.now()), true, handleId, bytes});
    // The port is not used after this call, as a ports change made by the device would invalidate
    // the pointer.
    if (port->device >= 0) devices_[static_cast<std::size_t>(port->device)]->session->responder().receive(bytes);
    // Only the answer is delayed, the device already has the bytes: with sendAnswerMs 50 and
    // latency 1, an immediate reply reaches the editor before the send is confirmed.
    if (delivery_.sendAnswerMs <= 0) return r.resolve(true);
    const std::uint64_t id = nextDelivery_++;
    // Shares the map and ids with the device's blocks, so pendingDeliveries() counts waiting
    // answers too.
    deliveries_.emplace(id, core::scheduler().schedule(core::Duration(delivery_.sendAnswerMs), [this, id, r] {
      deliveries_.erase(id);
      r.resolve(true);
    }));
  });
}

}  // namespace test_support
