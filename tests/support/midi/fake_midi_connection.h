#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/subjects.h"
#include "midi_connection/midi_connection_platform.h"
#include "sim/responder/session.h"
#include "support/midi/scheduler_clock.h"

namespace test_support {

// A simulated device's ports and model (FakeMidiConnection::addDevice).
struct FakeDeviceOptions {
  std::string inputName = "Mirel Editor";
  std::string outputName = "Mirel Editor";
  sim::DeviceConfig config;
  std::optional<sim::CardContents> card = std::nullopt;  // none: the simulator's built-in card
};

struct FakeDelivery {
  long latencyMs = 1;          // device → editor
  std::size_t blockSize = 0;   // pieces of at most this many bytes; 0: whole blocks
  bool shortMessagesBetween = false;  // a note-on between the device's messages
  long sendAnswerMs = 0;       // how much later the plug-in answers sendMessage
};

// A simulated device of `model` with the default ports.
inline FakeDeviceOptions ofModel(midi::DeviceType model) {
  FakeDeviceOptions options;
  options.config.model = model;
  return options;
}

// The device's ports open and take what the editor sends, but nothing the device sends
// arrives while a test runs: it never answers.
inline FakeDelivery neverAnswered() {
  FakeDelivery delivery;
  delivery.latencyMs = 600'000;
  return delivery;
}

// The MIDI plug-in as the editor sees it, with simulated devices behind some of its
// ports, all on the test's virtual loop:
// - ports listed in the plug-in's order (by handle id), each direction with its own ids
//   ("in-1", "out-1", …; a port that comes back gets a new id, as a new port does);
// - connect / disconnect answer true or false as the plug-in would, or fail on demand
//   (always, or for the next few opens of a port);
// - a block is sent only to an open output port that is there; the device answers at
//   once, and its blocks reach the editor `latencyMs` later (in the order sent, also
//   when the latency has just been shortened), only through an open input
//   port, optionally cut into pieces and with short messages between messages;
// - a notification when ports come or go (unplug, replug, the device's USB restart);
// - every block both ways in `traffic()`.
//
//   FakeMidiConnection midi;
//   auto& device = midi.addDevice();          // a Mirel: "Mirel Editor" in and out
//   midi_connection::MidiConnection facade(midi);
class FakeMidiConnection final : public midi_connection::MidiConnectionPlatform {
 public:
  enum class Answer { normal, refuse, fail };  // true/false as usual, false, a channel error

  using DeviceOptions = FakeDeviceOptions;
  using Delivery = FakeDelivery;

  struct Traffic {
    long t;
    bool toDevice;
    std::string handleId;  // the port it went through
    std::vector<int> bytes;
  };

  FakeMidiConnection();
  ~FakeMidiConnection() override;

  // A simulated device behind an input and an output port, there from the start (no
  // notification).
  sim::Session& addDevice(DeviceOptions options = {});
  sim::Session& device(std::size_t index = 0) { return *devices_.at(index)->session; }
  // A port with nothing behind it (another program's port, a keyboard…).
  void addPort(midi_connection::Direction direction, std::string name);

  // One port goes by itself, without a notification (a JACK server takes the ports of
  // a program that died away one at a time); the device behind it no longer hears or
  // is heard through it.
  void removePort(const std::string& handleId);
  // The device's USB cable; the ports go or come back, with a notification.
  void unplug(std::size_t device = 0) { devices_.at(device)->session->responder().unplug(); }
  void replug(std::size_t device = 0) { devices_.at(device)->session->responder().replug(); }

  // A block from whatever is behind an input port, delivered now if the port is open.
  void deliver(const std::string& inputHandleId, std::vector<int> block);

  // Takes the simulated devices away (their pending timers go with them).
  void removeDevices();
  // Whether anybody listens to the plug-in's notifications or messages.
  bool listened() const { return notificationSubject_.hasListeners() || messageSubject_.hasListeners(); }

  void setDelivery(Delivery d) { delivery_ = d; }
  void setConnectAnswer(const std::string& handleId, Answer a) { connectAnswers_[handleId] = a; }
  // The answers to the next opens of the port, in order, before the standing answer.
  void setNextConnectAnswers(const std::string& handleId, std::vector<Answer> answers) {
    nextConnectAnswers_[handleId] = std::deque<Answer>(answers.begin(), answers.end());
  }
  void setListingFails(bool fails) { listingFails_ = fails; }
  // The MIDI systems the plug-in reports (default: one, "simulated").
  void setMidiSystems(std::vector<std::string> names) { midiSystems_ = std::move(names); }

  // Handle ids of the device's ports while they are there, else "".
  std::string inputHandleOf(std::size_t device = 0) const;
  std::string outputHandleOf(std::size_t device = 0) const;
  bool isOpen(const std::string& handleId) const;
  std::size_t openPorts() const { return openInputs_.size() + openOutputs_.size(); }
  std::vector<std::string> calls() const { return calls_; }  // "connect in-1 input", …

  const std::vector<Traffic>& traffic() const { return traffic_; }
  // What the editor sent (to any device), as hex text, in order.
  std::vector<std::string> sentHex() const;
  void clearTraffic() { traffic_.clear(); }
  std::size_t pendingDeliveries() const { return deliveries_.size(); }

  // --- the plug-in's operations -------------------------------------------------------
  core::Stream<std::vector<midi_connection::MidiDevice>> getMidiDevices(midi_connection::Direction direction) override;
  core::Stream<bool> connect(const std::string& handleId, midi_connection::Direction direction) override;
  core::Stream<bool> disconnect(const std::string& handleId, midi_connection::Direction direction) override;
  core::Stream<bool> sendMessage(const std::string& handleId, const std::vector<int>& msg) override;
  core::Stream<std::vector<std::string>> getMidiSystems() override {
    return core::Stream<std::vector<std::string>>::fromAsync(
        [this](core::Resolver<std::vector<std::string>> r) { r.resolve(midiSystems_); });
  }
  const core::Stream<midi_connection::MidiNotification>& getNotificationEventStream() override { return notifications_; }
  const core::Stream<midi_connection::MidiMessage>& getMessageEventStream() override { return messages_; }

 private:
  struct Port {
    midi_connection::Direction direction;
    std::string name;
    std::string handleId;
    int device = -1;  // index in devices_, or -1
  };
  struct Device {
    std::unique_ptr<sim::Session> session;
    std::string inputHandle, outputHandle;  // "" while the ports are away
    DeviceOptions options;
  };

  void addPortsOf(std::size_t device);
  void portsChanged(std::size_t device, bool present);
  void fromDevice(std::size_t device, const midi::Message& block);
  std::string newHandle(midi_connection::Direction direction);
  const Port* findPort(const std::string& handleId, midi_connection::Direction direction) const;
  std::set<std::string>& openSet(midi_connection::Direction d) {
    return d == midi_connection::Direction::input ? openInputs_ : openOutputs_;
  }

  SchedulerClock clock_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<Port> ports_;
  int nextIn_ = 1, nextOut_ = 1;
  std::set<std::string> openInputs_, openOutputs_;
  std::map<std::string, Answer> connectAnswers_;
  std::map<std::string, std::deque<Answer>> nextConnectAnswers_;
  bool listingFails_ = false;
  std::vector<std::string> midiSystems_{"simulated"};
  Delivery delivery_;
  std::vector<Traffic> traffic_;
  std::vector<std::string> calls_;
  std::map<std::uint64_t, core::Timer> deliveries_;
  long lastDeliveryAt_ = 0;  // blocks reach the editor in the order the device sent them
  std::uint64_t nextDelivery_ = 0;
  core::EventSubject<midi_connection::MidiNotification> notificationSubject_;
  core::EventSubject<midi_connection::MidiMessage> messageSubject_;
  core::Stream<midi_connection::MidiNotification> notifications_ = notificationSubject_.stream();
  core::Stream<midi_connection::MidiMessage> messages_ = messageSubject_.stream();
};

}  // namespace test_support
