/*
 * Simulates MIDI ports in memory, so tests need no hardware. The system maps ids to shared Port
 * states, and opening a port returns a handle on that same state, so feeding, sending, unplugging
 * and closing act on one record. mutex_ guards the map and system settings; a port's deliveryMutex
 * guards its opening, callback and sent blocks. Listing, counting and opening first wait out a
 * stall; opening then turns a port number into an id through the latest listing, so ports must be
 * listed first. The manual timer runs tasks and ticks only when its clock is driven.
 */
#include "midi_connection/native/backends/fake/fake_midi_backend.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "midi_connection/native/backends/winmm/winmm_logic.h"

namespace midi_connection::fake {

struct FakeMidiSystem::Port {
  std::shared_ptr<Stall> stall;
  PortDirection direction = PortDirection::input;
  std::optional<PortInfo> info;
  // Atomic because list() and count() read it under mutex_ alone, while unplug() writes it under
  // deliveryMutex.
  std::atomic<bool> present{true};
  bool openFails = false;
  bool closeFails = false;
  bool sendFails = false;
  int openCount = 0;

  // Held while a block is delivered and while the port opens or closes.
  std::mutex deliveryMutex;
  bool open = false;
  BlockCallback onBlock;  // of the current opening
  std::vector<BlockCallback> openings;  // of every opening, kept after close
  std::vector<Bytes> sent;

  // Closing either end: a closed port closes again without complaint; a present port
  // set to fail keeps its state and answers false.
  bool close() {
    // Waits before taking deliveryMutex, so a stalled close does not block feed() on the same
    // port.
    stall->pass();
    std::lock_guard lock(deliveryMutex);
    if (!open) return true;
    // An unplugged port closes even when set to fail.
    if (closeFails && present) return false;
    open = false;
    return true;
  }
};

class FakeInputPort final : public BackendInputPort {
 public:
  explicit FakeInputPort(std::shared_ptr<FakeMidiSystem::Port> port) : port_(std::move(port)) {}
  ~FakeInputPort() override { close(); }
  bool close() override { return port_->close(); }

 private:
  std::shared_ptr<FakeMidiSystem::Port> port_;
};

class FakeOutputPort final : public BackendOutputPort {
 public:
  // The limit is shared, not copied, so setMaxBlockSize() also reaches ports that are already
  // open.
  FakeOutputPort(std::shared_ptr<FakeMidiSystem::Port> port, std::shared_ptr<std::atomic<std::size_t>> maxBlockSize)
      : port_(std::move(port)), maxBlockSize_(std::move(maxBlockSize)) {}
  ~FakeOutputPort() override { close(); }
  bool send(Block block) override {
    port_->stall->pass();
    std::lock_guard lock(port_->deliveryMutex);
    // The limit is inclusive: with a limit of 4, four bytes are sent and five are refused. An
    // empty block is refused too.
    if (!port_->open || !port_->present || port_->sendFails || block.empty() || block.size() > *maxBlockSize_) {
      return false;
    }
    port_->sent.emplace_back(block.begin(), block.end());
    return true;
  }
  bool close() override { return port_->close(); }

 private:
  std::shared_ptr<FakeMidiSystem::Port> port_;
  std::shared_ptr<std::atomic<std::size_t>> maxBlockSize_;
};

void FakeMidiSystem::Stall::pass() {
  std::unique_lock lock(mutex);
  if (!stalled) return;
  ++waiting;
  // Waiting releases the mutex, which lets setStalled() and stalledCalls() in meanwhile. The
  // condition is checked again on waking, so a stall renewed before then keeps the call waiting.
  resumed.wait(lock, [this] { return !stalled; });
  --waiting;
}

void FakeMidiSystem::setStalled(bool stalled) {
  {
    std::lock_guard lock(stall_->mutex);
    stall_->stalled = stalled;
  }
  // Several calls may be waiting at once, so all of them are woken.
  stall_->resumed.notify_all();
}

int FakeMidiSystem::stalledCalls() const {
  std::lock_guard lock(stall_->mutex);
  return stall_->waiting;
}

void FakeMidiSystem::waitUntilAnswering() const { stall_->pass(); }

std::shared_ptr<FakeMidiSystem::Port> FakeMidiSystem::makePort(PortDirection direction) const {
  auto port = std::make_shared<Port>();
  port->stall = stall_;
  port->direction = direction;
  return port;
}

FakePortId FakeMidiSystem::addPort(PortDirection direction, std::string name, std::string interfacePath) {
  auto port = makePort(direction);
  port->info = PortInfo{std::move(name), std::move(interfacePath)};
  FakePortId id = 0;
  bool tells = false;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    ports_.emplace(id, std::move(port));
    // Read under the lock but acted on after it, because the told backend's owner may list ports,
    // which takes mutex_ again.
    tells = tellsChanges_;
  }
  if (tells) tellChange();
  return id;
}

// Leaves info empty, so list() yields nullopt in this port's place. Unlike addPort(), it tells
// nobody, whatever tellsChanges_ says.
FakePortId FakeMidiSystem::addUnnamedPort(PortDirection direction) {
  auto port = makePort(direction);
  std::lock_guard lock(mutex_);
  const FakePortId id = nextId_++;
  ports_.emplace(id, std::move(port));
  return id;
}

// Hands out shared ownership and releases mutex_ before returning. Callers then lock the port
// alone; no function here takes a deliveryMutex while holding mutex_.
std::shared_ptr<FakeMidiSystem::Port> FakeMidiSystem::find(FakePortId port) const {
  std::lock_guard lock(mutex_);
  const auto found = ports_.find(port);
  return found == ports_.end() ? nullptr : found->second;
}

void FakeMidiSystem::unplug(FakePortId port) {
  const std::shared_ptr<Port> state = find(port);
  if (!state) return;
  {
    // Waits for a running feed() to finish, so no later feed() delivers once this block is left.
    // The open flag stays as it was until the port is closed.
    std::lock_guard lock(state->deliveryMutex);
    state->present = false;
  }
  bool tells = false;
  {
    std::lock_guard lock(mutex_);
    tells = tellsChanges_;
  }
  if (tells) tellChange();
}

void FakeMidiSystem::setTellsChanges(bool tells) {
  std::lock_guard lock(mutex_);
  tellsChanges_ = tells;
}

void FakeMidiSystem::tellChange() {
  // Held during the call, so watch(nullptr) returns only after a running notification has ended,
  // and the departing backend is not called afterwards. The callback must therefore not call
  // watch() or tellChange() itself.
  std::lock_guard lock(watchMutex_);
  if (changed_) changed_();
}

void FakeMidiSystem::watch(std::function<void()> changed) {
  std::lock_guard lock(watchMutex_);
  changed_ = std::move(changed);
}

bool FakeMidiSystem::feed(FakePortId port, Block block) {
  const std::shared_ptr<Port> state = find(port);
  if (!state) return false;
  std::lock_guard lock(state->deliveryMutex);
  if (!state->open || !state->present || !state->onBlock) return false;
  // Runs under deliveryMutex, which is what makes close() wait for the delivery. The callback must
  // not close this port on the same thread, since the mutex is not recursive.
  state->onBlock(block);
  return true;
}

bool FakeMidiSystem::feedShortMessage(FakePortId port, std::uint32_t packed) {
  // Buffer for the unpacked bytes; it has to stay alive until feed() returns.
  std::array<std::uint8_t, 3> shortMessage{};
  const winmm::InputAction action = winmm::onDriverInput(winmm::kMimData, packed, {}, 0, shortMessage);
  return feed(port, action.block);
}

bool FakeMidiSystem::feedIgnoringClose(FakePortId port, int opening, Block block) {
  const std::shared_ptr<Port> state = find(port);
  // Openings count from 1. Without this check, 0 would pass the size test below and wrap round to
  // a huge index.
  if (!state || opening < 1) return false;
  BlockCallback onBlock;
  {
    std::lock_guard lock(state->deliveryMutex);
    if (static_cast<std::size_t>(opening) > state->openings.size()) return false;
    onBlock = state->openings[static_cast<std::size_t>(opening) - 1];
  }
  if (!onBlock) return false;
  // Called on a copy and outside the lock, so unlike in feed(), a concurrent close() does not wait
  // for it and the block can arrive after the port has closed.
  onBlock(block);
  return true;
}

std::vector<Bytes> FakeMidiSystem::sent(FakePortId port) const {
  const std::shared_ptr<Port> state = find(port);
  if (!state) return {};
  std::lock_guard lock(state->deliveryMutex);
  return state->sent;
}

bool FakeMidiSystem::isOpen(FakePortId port) const {
  const std::shared_ptr<Port> state = find(port);
  if (!state) return false;
  std::lock_guard lock(state->deliveryMutex);
  return state->open;
}

int FakeMidiSystem::openCount(FakePortId port) const {
  const std::shared_ptr<Port> state = find(port);
  if (!state) return 0;
  std::lock_guard lock(state->deliveryMutex);
  return state->openCount;
}

void FakeMidiSystem::setOpenFails(FakePortId port, bool fails) {
  if (const auto state = find(port)) {
    std::lock_guard lock(state->deliveryMutex);
    state->openFails = fails;
  }
}

void FakeMidiSystem::setCloseFails(FakePortId port, bool fails) {
  if (const auto state = find(port)) {
    std::lock_guard lock(state->deliveryMutex);
    state->closeFails = fails;
  }
}

void FakeMidiSystem::setSendFails(FakePortId port, bool fails) {
  if (const auto state = find(port)) {
    std::lock_guard lock(state->deliveryMutex);
    state->sendFails = fails;
  }
}

void FakeMidiSystem::setMaxBlockSize(std::size_t bytes) { *maxBlockSize_ = bytes; }

void FakeMidiSystem::setSystems(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  systems_ = std::move(names);
}

std::vector<std::string> FakeMidiSystem::systems() const {
  std::lock_guard lock(mutex_);
  return systems_;
}

std::vector<std::optional<PortInfo>> FakeMidiSystem::list(PortDirection direction,
                                                          std::vector<FakePortId>& ids) const {
  std::lock_guard lock(mutex_);
  std::vector<std::optional<PortInfo>> ports;
  // Refilled in step with the result, so ids[i] names the port at ports[i]. With ports 1 (input),
  // 2 (output) and 3 (input), listing inputs gives ids {1, 3}. The map's ascending ids keep
  // creation order.
  ids.clear();
  for (const auto& [id, port] : ports_) {
    if (port->direction != direction || !port->present) continue;
    ids.push_back(id);
    ports.push_back(port->info);
  }
  return ports;
}

std::uint32_t FakeMidiSystem::count(PortDirection direction) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(std::count_if(ports_.begin(), ports_.end(), [&](const auto& entry) {
    return entry.second->direction == direction && entry.second->present;
  }));
}

std::unique_ptr<BackendInputPort> FakeMidiSystem::openInput(FakePortId port, BlockCallback onBlock) {
  const std::shared_ptr<Port> state = find(port);
  // The direction is set before the port enters the map and does not change, so it needs no port
  // lock.
  if (!state || state->direction != PortDirection::input) return nullptr;
  std::lock_guard lock(state->deliveryMutex);
  if (!state->present || state->openFails) return nullptr;
  state->open = true;
  ++state->openCount;
  // Opening a port that is already open succeeds and replaces its callback; the earlier one
  // remains reachable through openings.
  state->onBlock = std::move(onBlock);
  state->openings.push_back(state->onBlock);
  return std::make_unique<FakeInputPort>(state);
}

std::unique_ptr<BackendOutputPort> FakeMidiSystem::openOutput(FakePortId port) {
  const std::shared_ptr<Port> state = find(port);
  if (!state || state->direction != PortDirection::output) return nullptr;
  std::lock_guard lock(state->deliveryMutex);
  if (!state->present || state->openFails) return nullptr;
  state->open = true;
  ++state->openCount;
  return std::make_unique<FakeOutputPort>(state, maxBlockSize_);
}

std::vector<std::optional<PortInfo>> FakeMidiBackend::listPorts(PortDirection direction) {
  system_->waitUntilAnswering();
  // Renumbers this direction only. The number lists have no lock, so listing and opening must not
  // overlap on one backend.
  return system_->list(direction, direction == PortDirection::input ? inputNumbers_ : outputNumbers_);
}

std::uint32_t FakeMidiBackend::countPorts(PortDirection direction) {
  system_->waitUntilAnswering();
  return system_->count(direction);
}

std::vector<std::string> FakeMidiBackend::systems() {
  system_->waitUntilAnswering();
  return system_->systems();
}

// Numbers refer to the last listing, not the present ports. After a listing of ids {1, 3}, number
// 1 still means id 3 even if port 1 is unplugged, until the next listing. Before any listing, each
// number is out of range and opening returns nullptr.
std::optional<FakePortId> FakeMidiBackend::idOf(PortDirection direction, std::uint32_t portNumber) const {
  const std::vector<FakePortId>& numbers = direction == PortDirection::input ? inputNumbers_ : outputNumbers_;
  if (portNumber >= numbers.size()) return std::nullopt;
  return numbers[portNumber];
}

std::unique_ptr<BackendInputPort> FakeMidiBackend::openInput(std::uint32_t portNumber, BlockCallback onBlock) {
  system_->waitUntilAnswering();
  const std::optional<FakePortId> id = idOf(PortDirection::input, portNumber);
  return id ? system_->openInput(*id, std::move(onBlock)) : nullptr;
}

std::unique_ptr<BackendOutputPort> FakeMidiBackend::openOutput(std::uint32_t portNumber) {
  system_->waitUntilAnswering();
  const std::optional<FakePortId> id = idOf(PortDirection::output, portNumber);
  return id ? system_->openOutput(*id) : nullptr;
}

int ManualWatchTimer::Clock::runPosted() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(postedMutex);
    // Taken out in one step so the tasks run without the lock and may post more; those wait for
    // the next run.
    tasks.swap(posted);
  }
  for (auto& task : tasks) task();
  return static_cast<int>(tasks.size());
}

// With a period of 100 ms started at 0, advancing by 250 ticks at 100 and 200, then leaves now at
// 250 and the next tick due at 300. Posted tasks run before time moves, so a timer they start
// counts from the old time.
void ManualWatchTimer::Clock::advance(std::chrono::milliseconds by) {
  runPosted();
  const std::chrono::milliseconds end = now + by;
  // A period of zero would never move nextTick past the end, so it gives no ticks.
  while (tick && period.count() > 0 && nextTick <= end) {
    now = nextTick;
    nextTick += period;
    tick();
  }
  now = end;
}

ManualWatchTimer::~ManualWatchTimer() {
  // The clock can outlive the timer, so the tick and pending tasks are dropped here; driving the
  // clock later must not call into an owner that is gone.
  clock_->tick = nullptr;
  std::lock_guard lock(clock_->postedMutex);
  clock_->posted.clear();
}

void ManualWatchTimer::post(std::function<void()> task) {
  std::lock_guard lock(clock_->postedMutex);
  clock_->posted.push_back(std::move(task));
}

// Starting again replaces the earlier period and tick; the first tick falls one full period from
// now. Only posted tasks are locked, so start the timer on the thread that advances the clock.
void ManualWatchTimer::start(std::chrono::milliseconds period, std::function<void()> tick) {
  clock_->period = period;
  clock_->nextTick = clock_->now + period;
  clock_->tick = std::move(tick);
  ++clock_->starts;
}

}  // namespace midi_connection::fake
