#include "jack_midi/jack_midi_client.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace jack_midi {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kQueueBytes = 16384;
// The longest System Exclusive message put together from pieces; longer ones are
// dropped (no allocation on the process thread).
constexpr std::size_t kAssemblyBytes = 65536;
// How long stopping waits for a running cycle of ours. Far beyond any cycle; should it
// ever pass, the client is left active (its process thread is never cancelled inside
// our callback) and never used again.
constexpr std::chrono::seconds kCycleWait{5};

}  // namespace

// A port as the process thread sees it.
struct Slot {
  ~Slot() {
    if (queue != nullptr) jack_ringbuffer_free(queue);
  }
  jack_port_t* port = nullptr;
  bool input = false;
  // Input: the callback and a System Exclusive message arriving in pieces.
  InputPort::OnBlock onBlock;
  std::vector<std::uint8_t> assembly;
  bool assembling = false;
  // Output: blocks waiting for the process thread, each a 4-byte size and its bytes;
  // one writer at a time.
  jack_ringbuffer_t* queue = nullptr;
  std::mutex sendMutex;
};

// One JACK client, never closed (see the header): idle and kept, or carrying one port.
class ClientCore {
 public:
  explicit ClientCore(jack_client_t* client) : client_(client) {}

  static int process(jack_nframes_t frames, void* self) {
    auto* core = static_cast<ClientCore*>(self);
    const std::uint64_t cycle = core->started_.fetch_add(1) + 1;
    if (Slot* slot = core->slot_.load()) {
      if (void* buffer = jack_port_get_buffer(slot->port, frames)) {
        if (slot->input) {
          receive(*slot, buffer);
        } else {
          transmit(*slot, buffer);
        }
      }
    }
    core->finished_.store(cycle, std::memory_order_release);
    return 0;
  }

  static void onShutdown(void* self) { static_cast<ClientCore*>(self)->gone_ = true; }

  // libjack's notification thread, for a watching client. A port's name can still be
  // read while its unregistration is told.
  static void onPortRegistration(jack_port_id_t id, int registered, void* self) {
    auto* core = static_cast<ClientCore*>(self);
    if (core->gone()) return;
    jack_port_t* port = jack_port_by_id(core->client_, id);
    if (port == nullptr) return;
    const char* type = jack_port_type(port);
    const char* name = jack_port_name(port);
    if (type == nullptr || name == nullptr || std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) != 0) return;
    const std::string fullName(name);
    std::lock_guard lock(core->watchMutex_);
    if (core->onPortChange_) core->onPortChange_(fullName, registered != 0);
  }

  // Who hears of port changes from now on (none: nobody); waits for a call running.
  void setPortChange(Client::PortChange onPortChange) {
    std::lock_guard lock(watchMutex_);
    onPortChange_ = std::move(onPortChange);
  }

  bool gone() const { return gone_.load(); }
  jack_client_t* client() const { return client_; }

  // Registers the port on the inactive client, then activates it; false (the client
  // inactive and without the port) when JACK refuses.
  bool attach(std::unique_ptr<Slot> slot, const std::string& portName, std::string& fullName) {
    if (gone()) return false;
    slot->port = jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    slot->input ? JackPortIsInput : JackPortIsOutput, 0);
    if (slot->port == nullptr) return false;
    fullName = jack_port_name(slot->port);
    slot_.store(slot.get());
    if (jack_activate(client_) != 0) {
      slot_.store(nullptr);
      if (!gone()) jack_port_unregister(client_, slot->port);
      return false;
    }
    owned_ = std::move(slot);
    active_ = true;
    stopped_ = false;
    return true;
  }

  // Our callback out of the cycle, then the client deactivated (its process thread
  // joined); false when that could not be done safely (the server went away, or a cycle
  // of ours did not end in time). Idempotent.
  bool stop() {
    if (stopped_.exchange(true)) return active_ == false;
    slot_.store(nullptr);
    if (!active_) return true;
    if (gone() || !waitForCycles()) return false;
    jack_deactivate(client_);
    active_ = false;
    return true;
  }

  // Stops the client and unregisters the port (on the inactive client); false when the
  // client can never be used again.
  bool detach() {
    const bool stopped = stop();
    if (!stopped || gone()) {
      keep(std::move(owned_));  // the process thread may still reach it
      return false;
    }
    if (owned_) jack_port_unregister(client_, owned_->port);
    owned_.reset();
    return true;
  }

  bool send(std::span<const std::uint8_t> block, std::chrono::milliseconds room) {
    if (block.empty() || block.size() > kMaxBlockBytes || !owned_ || owned_->queue == nullptr) return false;
    Slot& slot = *owned_;
    std::lock_guard lock(slot.sendMutex);
    const std::size_t needed = sizeof(std::uint32_t) + block.size();
    const auto deadline = Clock::now() + room;
    while (jack_ringbuffer_write_space(slot.queue) < needed) {
      if (gone() || stopped_.load() || Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (gone() || stopped_.load()) return false;
    const auto size = static_cast<std::uint32_t>(block.size());
    jack_ringbuffer_write(slot.queue, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(slot.queue, reinterpret_cast<const char*>(block.data()), block.size());
    return true;
  }

  // The name JACK gave, the name asked for and the server's (JACK_DEFAULT_SERVER).
  std::string name;
  std::string requestedName;
  std::string server;
  // A watching client (port changes, no process callback) or one that carries ports;
  // the two are never handed to each other.
  bool watcher = false;
  // A watching client the server activated.
  bool watching = false;

 private:
  // Waits until every cycle started so far has finished.
  bool waitForCycles() {
    const std::uint64_t seen = started_.load();
    const auto deadline = Clock::now() + kCycleWait;
    while (finished_.load(std::memory_order_acquire) < seen) {
      if (gone() || Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Memory the process thread may still reach stays until the process ends.
  static void keep(std::unique_ptr<Slot> slot) {
    if (!slot) return;
    static std::mutex mutex;
    static auto* kept = new std::vector<Slot*>();  // never freed, on purpose
    std::lock_guard lock(mutex);
    kept->push_back(slot.release());
  }

  static void deliver(Slot& slot, std::span<const std::uint8_t> block) {
    if (slot.onBlock) slot.onBlock(block);
  }

  // The process thread: each MIDI event is one block, except a System Exclusive
  // message that comes in pieces (F0 … without F7, then data bytes up to F7), which is
  // put together first. A real-time byte may arrive in the middle of it.
  static void receive(Slot& slot, void* buffer) {
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      const std::span<const std::uint8_t> bytes(event.buffer, event.size);
      const std::uint8_t first = bytes.front();
      if (first >= 0xF8 && bytes.size() == 1) {
        deliver(slot, bytes);
        continue;
      }
      if (slot.assembling) {
        if (first < 0x80 || first == 0xF7) {
          if (slot.assembly.size() + bytes.size() > kAssemblyBytes) {
            slot.assembling = false;
            continue;
          }
          slot.assembly.insert(slot.assembly.end(), bytes.begin(), bytes.end());
          if (bytes.back() == 0xF7) {
            slot.assembling = false;
            deliver(slot, slot.assembly);
          }
          continue;
        }
        slot.assembling = false;  // another message broke the System Exclusive off
      }
      if (first == 0xF0 && bytes.back() != 0xF7) {
        slot.assembly.assign(bytes.begin(), bytes.end());
        slot.assembling = true;
        continue;
      }
      deliver(slot, bytes);
    }
  }

  // The process thread: as many waiting blocks as the port's buffer takes this cycle,
  // whole and in order; a block too large for an empty buffer is dropped.
  static void transmit(Slot& slot, void* buffer) {
    jack_midi_clear_buffer(buffer);
    bool wrote = false;
    for (;;) {
      std::uint32_t size = 0;
      if (jack_ringbuffer_peek(slot.queue, reinterpret_cast<char*>(&size), sizeof size) != sizeof size) return;
      if (jack_ringbuffer_read_space(slot.queue) < sizeof size + size) return;
      if (jack_midi_max_event_size(buffer) < size) {
        if (wrote) return;
        jack_ringbuffer_read_advance(slot.queue, sizeof size + size);
        continue;
      }
      jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, size);
      if (data == nullptr) return;
      jack_ringbuffer_read_advance(slot.queue, sizeof size);
      jack_ringbuffer_read(slot.queue, reinterpret_cast<char*>(data), size);
      wrote = true;
    }
  }

  jack_client_t* client_;
  std::atomic<bool> gone_{false};
  std::atomic<Slot*> slot_{nullptr};
  std::atomic<std::uint64_t> started_{0};
  std::atomic<std::uint64_t> finished_{0};
  std::atomic<bool> stopped_{true};
  bool active_ = false;
  std::unique_ptr<Slot> owned_;
  std::mutex watchMutex_;
  Client::PortChange onPortChange_;
};

namespace {

// Clients whose owners let go, without ports (inactive, or a watcher that stays active
// and tells nobody), for the next owner that asks
// for the same name on the same server; and clients never to be used again. Never
// destroyed: libjack's threads of these clients call back into them.
class Parking {
 public:
  static Parking& instance() {
    static auto* parking = new Parking();
    return *parking;
  }

  // A kept client of the kind asked for (`watcher`), asked for under `name` on the
  // current server (the one JACK named exactly `name` first), or a new one; nullptr
  // when no server answers. A new client carrying ports gets our process callback; a
  // new watcher gets the port registration callback and is activated.
  ClientCore* take(const std::string& name, bool watcher) {
    const char* variable = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = variable != nullptr ? variable : "default";
    {
      std::lock_guard lock(mutex_);
      for (const bool exact : {true, false}) {
        for (auto it = parked_.begin(); it != parked_.end(); ++it) {
          ClientCore* core = *it;
          if (core->watcher != watcher || core->requestedName != name || core->server != server ||
              (exact && core->name != name)) {
            continue;
          }
          parked_.erase(it);
          if (!core->gone()) return core;
          abandoned_.push_back(core);
          break;
        }
      }
    }
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) return nullptr;
    auto* core = new ClientCore(client);
    core->name = jack_get_client_name(client);
    core->requestedName = name;
    core->server = server;
    core->watcher = watcher;
    jack_on_shutdown(client, &ClientCore::onShutdown, core);
    if (watcher) {
      // Callbacks are set before activation (libjack refuses them after).
      core->watching = jack_set_port_registration_callback(client, &ClientCore::onPortRegistration, core) == 0 &&
                       jack_activate(client) == 0;
    } else {
      jack_set_process_callback(client, &ClientCore::process, core);
    }
    return core;
  }

  // A client whose owner let go: `usable` when it is without ports (and inactive,
  // unless a watcher).
  void give(ClientCore* core, bool usable) {
    std::lock_guard lock(mutex_);
    (usable && !core->gone() ? parked_ : abandoned_).push_back(core);
  }

 private:
  std::mutex mutex_;
  std::vector<ClientCore*> parked_;
  std::vector<ClientCore*> abandoned_;
};

bool connected(int result) { return result == 0 || result == EEXIST; }

std::unique_ptr<Slot> makeSlot(bool input, InputPort::OnBlock onBlock) {
  auto slot = std::make_unique<Slot>();
  slot->input = input;
  if (input) {
    slot->onBlock = std::move(onBlock);
    slot->assembly.reserve(kAssemblyBytes);
  } else {
    slot->queue = jack_ringbuffer_create(kQueueBytes);
    if (slot->queue == nullptr) return nullptr;
  }
  return slot;
}

// A client carrying a new port, or nullptr (the client kept again).
ClientCore* openPort(const std::string& clientName, const std::string& portName, bool input,
                     InputPort::OnBlock onBlock, std::string& fullName) {
  std::unique_ptr<Slot> slot = makeSlot(input, std::move(onBlock));
  if (!slot) return nullptr;
  ClientCore* core = Parking::instance().take(clientName, false);
  if (core == nullptr) return nullptr;
  if (!core->attach(std::move(slot), portName, fullName)) {
    Parking::instance().give(core, true);
    return nullptr;
  }
  return core;
}

void closePort(ClientCore* core) {
  const bool usable = core->detach();
  Parking::instance().give(core, usable);
}

}  // namespace

std::unique_ptr<Client> Client::open(const std::string& name, PortChange onPortChange) {
  const bool watcher = static_cast<bool>(onPortChange);
  ClientCore* core = Parking::instance().take(name, watcher);
  if (core == nullptr) return nullptr;
  if (watcher) core->setPortChange(std::move(onPortChange));
  return std::unique_ptr<Client>(new Client(core));
}

Client::~Client() {
  // A watcher stays active (closing is what libjack cannot survive); it only stops
  // telling anyone.
  core_->setPortChange(nullptr);
  Parking::instance().give(core_, true);
}

const std::string& Client::name() const { return core_->name; }
bool Client::gone() const { return core_->gone(); }
bool Client::watching() const { return core_->watching && !core_->gone(); }

std::vector<std::string> Client::ports(Kind kind) const {
  std::vector<std::string> names;
  if (core_->gone()) return names;
  const unsigned long flags = kind == Kind::sources ? JackPortIsOutput : kind == Kind::destinations ? JackPortIsInput : 0;
  const char** ports = jack_get_ports(core_->client(), nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
  if (ports == nullptr) return names;
  for (const char** port = ports; *port != nullptr; ++port) names.emplace_back(*port);
  jack_free(static_cast<void*>(ports));
  return names;
}

bool Client::hasPort(const std::string& fullName) const {
  if (core_->gone()) return false;
  return jack_port_by_name(core_->client(), fullName.c_str()) != nullptr;
}

bool Client::hasClient(const std::string& name) const {
  if (core_->gone()) return false;
  char* uuid = jack_get_uuid_for_client_name(core_->client(), name.c_str());
  if (uuid == nullptr) return false;
  jack_free(uuid);
  return true;
}

std::unique_ptr<InputPort> InputPort::open(const std::string& clientName, const std::string& portName,
                                           OnBlock onBlock) {
  std::string fullName;
  ClientCore* core = openPort(clientName, portName, true, std::move(onBlock), fullName);
  if (core == nullptr) return nullptr;
  return std::unique_ptr<InputPort>(new InputPort(core, std::move(fullName)));
}

InputPort::~InputPort() { closePort(core_); }
bool InputPort::gone() const { return core_->gone(); }
void InputPort::stop() { core_->stop(); }

bool InputPort::connect(const std::string& source) {
  if (core_->gone()) return false;
  return connected(jack_connect(core_->client(), source.c_str(), fullName_.c_str()));
}

std::unique_ptr<OutputPort> OutputPort::open(const std::string& clientName, const std::string& portName) {
  std::string fullName;
  ClientCore* core = openPort(clientName, portName, false, nullptr, fullName);
  if (core == nullptr) return nullptr;
  return std::unique_ptr<OutputPort>(new OutputPort(core, std::move(fullName)));
}

OutputPort::~OutputPort() { closePort(core_); }
bool OutputPort::gone() const { return core_->gone(); }
void OutputPort::stop() { core_->stop(); }

bool OutputPort::connect(const std::string& destination) {
  if (core_->gone()) return false;
  return connected(jack_connect(core_->client(), fullName_.c_str(), destination.c_str()));
}

bool OutputPort::send(std::span<const std::uint8_t> block, std::chrono::milliseconds room) {
  return core_->send(block, room);
}

}  // namespace jack_midi
