#pragma once

// An in-process MIDI system for tests: ports that a test creates, unplugs and feeds,
// without a MIDI server. The test keeps the FakeMidiSystem; the manager gets a
// FakeMidiBackend over it.
//
// Threads: every function of FakeMidiSystem may be called from any thread. feed()
// runs the port's block callback on the calling thread, which plays the driver's
// thread; close() waits for a running feed() of that port, as a real driver does.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi_connection/native/midi_backend.h"

namespace midi_connection::fake {

using Bytes = std::vector<std::uint8_t>;
using FakePortId = int;

class FakeMidiSystem {
 public:
  // Plugs in a port; it is listed after the ports already present.
  FakePortId addPort(PortDirection direction, std::string name, std::string interfacePath = {});
  // A port the system lists but cannot describe (its name does not convert).
  FakePortId addUnnamedPort(PortDirection direction);
  // Unplugs a port: it leaves the list and the count; if open, it stops delivering
  // and refuses to send, as a vanished device does.
  void unplug(FakePortId port);

  // Delivers one block on an open input port from the calling thread. false when the
  // port is not open (nothing is delivered).
  bool feed(FakePortId port, Block block);
  // Delivers one short message packed the way the Windows driver packs it (status in
  // the low byte), through the same unpacking as the Windows backend.
  bool feedShortMessage(FakePortId port, std::uint32_t packed);
  // Calls the block callback of the port's `opening`-th opening (1 for the first)
  // whether or not that opening is still open, as a faulty driver might. false when
  // the port was not opened that often.
  bool feedIgnoringClose(FakePortId port, int opening, Block block);

  // Blocks sent to an output port, in order.
  std::vector<Bytes> sent(FakePortId port) const;
  bool isOpen(FakePortId port) const;
  // How many times the port has been opened.
  int openCount(FakePortId port) const;

  // Failure switches, per port.
  void setOpenFails(FakePortId port, bool fails);
  void setCloseFails(FakePortId port, bool fails);
  void setSendFails(FakePortId port, bool fails);
  // The largest block an output port carries (default: no limit).
  void setMaxBlockSize(std::size_t bytes);
  // The MIDI systems that answer (default: "fake").
  void setSystems(std::vector<std::string> names);
  std::vector<std::string> systems() const;

  // A system that stops answering, as a stalled MIDI server does: from
  // setStalled(true) to setStalled(false) every call the backend makes of it
  // (listing, counting, naming the systems, opening, closing, sending) waits. Open
  // inputs still deliver what is fed.
  void setStalled(bool stalled);
  // How many of the backend's calls wait on the stall now.
  int stalledCalls() const;

  // Whether the system tells of ports coming and going (default: no, as Windows MIDI).
  // When it does, every addPort() and unplug() tells the watching backend, on the
  // calling thread.
  void setTellsChanges(bool tells);
  // Tells the watching backend of a change, as a system's thread would.
  void tellChange();

  // What the backend uses.
  // Returns once the system answers: at once, unless stalled.
  void waitUntilAnswering() const;
  // The backend's watch: who to tell (empty: nobody).
  void watch(std::function<void()> changed);
  std::vector<std::optional<PortInfo>> list(PortDirection direction, std::vector<FakePortId>& ids) const;
  std::uint32_t count(PortDirection direction) const;
  std::unique_ptr<BackendInputPort> openInput(FakePortId port, BlockCallback onBlock);
  std::unique_ptr<BackendOutputPort> openOutput(FakePortId port);

 private:
  struct Port;
  struct Stall {
    mutable std::mutex mutex;
    std::condition_variable resumed;
    bool stalled = false;
    int waiting = 0;
    void pass();
  };
  friend class FakeInputPort;
  friend class FakeOutputPort;
  std::shared_ptr<Port> find(FakePortId port) const;
  std::shared_ptr<Port> makePort(PortDirection direction) const;

  mutable std::mutex mutex_;
  // Every port ever plugged in, in creation order (the system's order); unplugged
  // ones are kept, unlisted, so a test can still read what was sent to them.
  std::map<FakePortId, std::shared_ptr<Port>> ports_;
  FakePortId nextId_ = 1;
  std::vector<std::string> systems_{"fake"};
  bool tellsChanges_ = false;
  // Told outside mutex_ (the manager lists from another thread meanwhile), one at a
  // time; cleared by the backend when it goes.
  std::mutex watchMutex_;
  std::function<void()> changed_;
  std::shared_ptr<std::atomic<std::size_t>> maxBlockSize_ =
      std::make_shared<std::atomic<std::size_t>>(SIZE_MAX);
  // Shared with the ports, whose close and send wait on it too.
  std::shared_ptr<Stall> stall_ = std::make_shared<Stall>();
};

// A MidiBackend over a FakeMidiSystem.
class FakeMidiBackend final : public MidiBackend {
 public:
  explicit FakeMidiBackend(std::shared_ptr<FakeMidiSystem> system) : system_(std::move(system)) {}
  ~FakeMidiBackend() override { system_->watch(nullptr); }

  std::vector<std::optional<PortInfo>> listPorts(PortDirection direction) override;
  std::uint32_t countPorts(PortDirection direction) override;
  std::vector<std::string> systems() override;
  void watchPorts(std::function<void()> changed) override { system_->watch(std::move(changed)); }
  std::unique_ptr<BackendInputPort> openInput(std::uint32_t portNumber, BlockCallback onBlock) override;
  std::unique_ptr<BackendOutputPort> openOutput(std::uint32_t portNumber) override;

 private:
  std::optional<FakePortId> idOf(PortDirection direction, std::uint32_t portNumber) const;

  std::shared_ptr<FakeMidiSystem> system_;
  std::vector<FakePortId> inputNumbers_;
  std::vector<FakePortId> outputNumbers_;
};

// A WatchTimer on manual time: advance() runs the posted tasks, then the ticks that
// fall due, in order.
class ManualWatchTimer final : public WatchTimer {
 public:
  // The test keeps a Clock to drive timers it has handed away.
  struct Clock {
    std::chrono::milliseconds now{0};
    std::chrono::milliseconds period{0};
    std::chrono::milliseconds nextTick{0};
    std::function<void()> tick;
    int starts = 0;
    void advance(std::chrono::milliseconds by);
    // Runs the tasks posted so far (from any thread), in order; how many ran.
    int runPosted();
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
  };

  explicit ManualWatchTimer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  ~ManualWatchTimer() override;
  void start(std::chrono::milliseconds period, std::function<void()> tick) override;
  void post(std::function<void()> task) override;

 private:
  std::shared_ptr<Clock> clock_;
};

}  // namespace midi_connection::fake
