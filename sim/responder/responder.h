#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "models/midi/message.h"
#include "sim/device/device.h"
#include "sim/responder/sysex_assembler.h"

namespace sim {

// What a misbehaving device slips in before every message it sends.
enum class Garbage {
  none,
  strayBytes,        // data bytes without a status byte
  shortMessages,     // note on, control change, clock, active sensing, …
  unterminatedSysEx  // the start of a device message that never ends
};

// Ways the simulated device misbehaves, to try the editor's tolerance. All off by
// default; change them at any time.
struct Faults {
  bool silent = false;             // takes nothing in and sends nothing out: a hung device
  int identityFromAttempt = 1;     // identity requests before the Nth since the ports appeared (or since
                                   // countIdentityRequestsAfresh) go unanswered
  Millis replyDelayMs = 0;         // every message leaves this much later (order kept)
  int dropEvery = 0;               // every Nth message is lost (0: none); garbage not counted
  Garbage garbage = Garbage::none;
  bool foreignIdentity = false;    // answers identity requests with another maker's ID (0x41)
};

enum class Direction { in, out };

// The device's side of the protocol, for one sim::Device: what the editor sends goes
// in as byte blocks (receive), what the device sends comes out as byte blocks
// (onSend) — its answers with the exact bytes of the device, and on its own what its
// events call for (a setting changed on the device, a pad that stops playing, test
// progress, questions, the confirming dump of file transfer mode). The USB ports can
// go away: unplugged, or restarting the USB audio interface for about 2 s after its
// mode changed; meanwhile nothing gets in or out.
//
// How it answers:
// - identity request (device ID 00 or 7F): the identity reply, then the device asks
//   for the editor's version (F0 52 00 00 46 05 F7);
// - global setting dump request, SD card request, file count / file name / assigned
//   file / default MIDI CC table requests: their dumps (a request for a pad or file
//   that does not exist is ignored, like any request it does not know);
// - parameter change and version report: the acknowledgement of its type, or the
//   error acknowledgement (F0 52 00 00 00 40 F7) when the device refuses, followed by
//   any device error; an answer that takes time (resampling) is acknowledged when done;
// - anything else: nothing.
// Within one request, the answer goes out before the messages that follow from it.
//
// Time is virtual: advance() moves the device's timeline (shared). Not thread-safe:
// one thread calls everything; callbacks run inside receive(), advance(), unplug()…
class Responder {
 public:
  // `device` must outlive the responder, which becomes its one event listener.
  explicit Responder(Device& device);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Every block the device sends: messages and any garbage, each block one MIDI event.
  void setOnSend(std::function<void(const midi::Message&)> onSend) { onSend_ = std::move(onSend); }
  // Every block received (while the ports are there) and sent, as it happens.
  void setOnTraffic(std::function<void(Direction, const midi::Message&)> onTraffic) {
    onTraffic_ = std::move(onTraffic);
  }
  // The ports went away (false) or came back (true).
  void setOnPortsChanged(std::function<void(bool present)> onPortsChanged) {
    onPortsChanged_ = std::move(onPortsChanged);
  }

  // Bytes from the editor, in blocks of any size; values outside 0–255 are garbage.
  void receive(std::span<const int> block);
  void receive(const midi::Message& block) { receive(std::span<const int>(block)); }

  void advance(Millis ms) { device_.advance(ms); }
  void advanceTo(Millis t) { device_.timeline().advanceTo(t); }
  Millis now() const { return device_.now(); }
  // When the device next acts on its own (a pad that stops, a test's step); none: idle.
  std::optional<Millis> nextDue() const { return device_.timeline().nextDue(); }

  bool portsPresent() const { return !unplugged_ && !usbRestarting_; }
  // The USB cable: the device keeps its state, the ports go and come back.
  void unplug();
  void replug();

  Faults& faults() { return faults_; }
  const Faults& faults() const { return faults_; }

  // Sends `block` as it is (faults do not apply; the ports must be there).
  void sendRaw(const midi::Message& block);
  // Sends the start of a device message without its end byte.
  void sendUnterminatedSysEx();

  // Identity requests received since the ports last appeared (or since the count was
  // started afresh).
  int identityRequests() const { return identityRequests_; }
  // Counts identity requests from zero again, so that a new identityFromAttempt counts
  // from now rather than from the ports' appearance.
  void countIdentityRequestsAfresh() { identityRequests_ = 0; }

 private:
  void onDeviceEvent(const DeviceEvent& event);
  void handle(const midi::Message& message);
  void dispatch(const midi::Message& message);
  void handleParameterChange(const midi::Message& message);
  void handleDumpRequest(const midi::Message& message);
  void reply(Outcome outcome, parameter::ParameterType type);
  void send(const midi::Message& message);
  void deliver(const midi::Message& message);
  void transmit(const midi::Message& block);
  midi::Message garbageBlock();
  void setPorts(bool unplugged, bool usbRestarting);

  Device& device_;
  SysExAssembler assembler_;
  Faults faults_;
  std::function<void(const midi::Message&)> onSend_;
  std::function<void(Direction, const midi::Message&)> onTraffic_;
  std::function<void(bool)> onPortsChanged_;
  bool unplugged_ = false;
  bool usbRestarting_ = false;
  bool handling_ = false;
  std::vector<midi::Message> followUps_;
  int identityRequests_ = 0;
  int portsGeneration_ = 0;  // counts the ports' disappearances: what was under way dies with them
  Millis lastDepartureAt_ = 0;  // when the last delayed message leaves
  long long offered_ = 0;
  int garbageTurn_ = 0;
};

}  // namespace sim
