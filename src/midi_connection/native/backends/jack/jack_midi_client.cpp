#include "midi_connection/native/backends/jack/jack_midi_client.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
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
// How long closing waits for the process thread to finish a cycle that may still see
// the port. Far beyond any cycle; should it ever pass, the port is left registered
// and its memory kept rather than freed under the process thread.
constexpr std::chrono::seconds kCycleWait{5};

}  // namespace

// One port as the process thread sees it.
struct Slot {
  ~Slot() {
    if (queue != nullptr) jack_ringbuffer_free(queue);
  }
  jack_port_t* port = nullptr;
  bool input = false;
  // Input: the callback and a System Exclusive message arriving in pieces.
  Client::OnBlock onBlock;
  std::vector<std::uint8_t> assembly;
  bool assembling = false;
  // Output: blocks waiting for the process thread, each a 4-byte size and its bytes;
  // one writer at a time.
  jack_ringbuffer_t* queue = nullptr;
  std::mutex sendMutex;
};

// The client and the table of its ports that the process thread reads.
//
// Retiring a port: the owner removes it from the table, then waits until every
// process cycle that started before the removal has finished (started_/finished_
// count cycles; cycles of one client never overlap). A cycle that starts later loads
// the emptied table entry, so after the wait nothing on the process thread can still
// hold the port, and it can be unregistered and freed.
class ClientCore {
 public:
  static constexpr std::size_t kSlots = 64;

  explicit ClientCore(jack_client_t* client) : client_(client) {}

  // Stops the client; false when its server went away (it can never be used again).
  // Called once the last owner has let go (see Parking).
  bool finish() {
    stop();
    return !gone();
  }

  // Back into the process cycle for a new owner; false when JACK refuses.
  bool restart() {
    if (gone() || jack_activate(client_) != 0) return false;
    deactivated_ = false;
    stopped_ = false;
    return true;
  }

  static int process(jack_nframes_t frames, void* self) {
    auto* core = static_cast<ClientCore*>(self);
    const std::uint64_t cycle = core->started_.fetch_add(1) + 1;
    for (std::atomic<Slot*>& entry : core->table_) {
      Slot* slot = entry.load();
      if (slot == nullptr) continue;
      void* buffer = jack_port_get_buffer(slot->port, frames);
      if (buffer == nullptr) continue;
      if (slot->input) {
        receive(*slot, buffer);
      } else {
        transmit(*slot, buffer);
      }
    }
    core->finished_.store(cycle, std::memory_order_release);
    return 0;
  }

  static void onShutdown(void* self) { static_cast<ClientCore*>(self)->gone_ = true; }

  bool gone() const { return gone_.load(); }
  bool stopped() const { return stopped_.load(); }

  // Registers a port; the slot number, or -1.
  int add(const std::string& shortName, bool input, Client::OnBlock onBlock, std::string& fullName) {
    if (gone() || stopped()) return -1;
    std::lock_guard lock(ownerMutex_);
    std::size_t index = 0;
    while (index < kSlots && owned_[index]) ++index;
    if (index == kSlots) return -1;
    auto slot = std::make_unique<Slot>();
    slot->input = input;
    if (input) {
      slot->onBlock = std::move(onBlock);
      slot->assembly.reserve(kAssemblyBytes);
    } else {
      slot->queue = jack_ringbuffer_create(kQueueBytes);
      if (slot->queue == nullptr) return -1;
    }
    slot->port = jack_port_register(client_, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    input ? JackPortIsInput : JackPortIsOutput, 0);
    if (slot->port == nullptr) return -1;
    fullName = jack_port_name(slot->port);
    table_[index].store(slot.get());
    owned_[index] = std::move(slot);
    return static_cast<int>(index);
  }

  // Takes the port out of the process cycle, unregisters it and frees it.
  void remove(int index) {
    std::unique_ptr<Slot> slot;
    {
      std::lock_guard lock(ownerMutex_);
      slot = std::move(owned_[static_cast<std::size_t>(index)]);
    }
    if (!slot) return;
    table_[static_cast<std::size_t>(index)].store(nullptr);
    if (!waitForCycles()) {
      keep(std::move(slot));
      return;
    }
    // A dead server's client is never touched.
    if (!gone()) jack_port_unregister(client_, slot->port);
  }

  void stop() {
    if (stopped_.exchange(true)) return;
    for (std::atomic<Slot*>& entry : table_) entry.store(nullptr);
    if (gone()) return;
    // No callback of ours runs when the process thread is cancelled.
    waitForCycles();
    jack_deactivate(client_);  // joins the process thread
    deactivated_ = true;
  }

  bool send(int index, std::span<const std::uint8_t> block, std::chrono::milliseconds room) {
    if (block.empty() || block.size() > kMaxBlockBytes) return false;
    Slot* slot = owned_[static_cast<std::size_t>(index)].get();
    if (slot == nullptr || slot->queue == nullptr) return false;
    std::lock_guard lock(slot->sendMutex);
    const std::size_t needed = sizeof(std::uint32_t) + block.size();
    const auto deadline = Clock::now() + room;
    while (jack_ringbuffer_write_space(slot->queue) < needed) {
      if (gone() || stopped() || Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (gone() || stopped()) return false;
    const auto size = static_cast<std::uint32_t>(block.size());
    jack_ringbuffer_write(slot->queue, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(slot->queue, reinterpret_cast<const char*>(block.data()), block.size());
    return true;
  }

  jack_client_t* client() const { return client_; }
  // The name JACK gave, the name asked for and the server's (JACK_DEFAULT_SERVER).
  std::string name;
  std::string requestedName;
  std::string server;

 private:
  // Waits until every cycle started so far has finished; false when that did not
  // happen in time (or the server went away meanwhile).
  bool waitForCycles() {
    if (deactivated_.load()) return true;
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
  std::atomic<bool> stopped_{false};
  std::atomic<bool> deactivated_{false};
  std::array<std::atomic<Slot*>, kSlots> table_{};
  std::atomic<std::uint64_t> started_{0};
  std::atomic<std::uint64_t> finished_{0};
  std::mutex ownerMutex_;
  std::array<std::unique_ptr<Slot>, kSlots> owned_{};
};

namespace {

// Clients whose owners let go, stopped and without ports, for the next owner that
// asks for the same name on the same server. A client is never closed while the
// process runs: jack_client_close cancels the client's notification thread
// asynchronously, and when that thread is just handling another client's arrival or
// departure it leaves libjack's process-wide synchro mutex locked, so every later
// client open, close or notification in the process waits forever (and the server
// with it). The server removes these clients when the process ends.
class Parking {
 public:
  static Parking& instance() {
    static auto* parking = new Parking();  // never destroyed: clients outlive statics
    return *parking;
  }

  void park(ClientCore* core) {
    std::lock_guard lock(mutex_);
    parked_.push_back(core);
  }

  // A client whose server went away (or that JACK would not activate): never touched
  // again, kept with everything libjack's threads may still reach.
  void abandon(ClientCore* core) {
    std::lock_guard lock(mutex_);
    abandoned_.push_back(core);
  }

  // A parked client for `name` on `server`, back in the process cycle; the one JACK
  // named exactly `name` first. nullptr when there is none.
  ClientCore* take(const std::string& name, const std::string& server) {
    std::lock_guard lock(mutex_);
    for (const bool exact : {true, false}) {
      for (auto it = parked_.begin(); it != parked_.end(); ++it) {
        ClientCore* core = *it;
        if (core->requestedName != name || core->server != server || (exact && core->name != name)) continue;
        parked_.erase(it);
        if (core->restart()) return core;
        abandoned_.push_back(core);  // its server went away
        return nullptr;
      }
    }
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::vector<ClientCore*> parked_;
  std::vector<ClientCore*> abandoned_;
};

std::string serverName() {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  return server != nullptr ? server : "default";
}

}  // namespace

std::unique_ptr<Client> Client::open(const std::string& name) {
  const std::string server = serverName();
  ClientCore* core = Parking::instance().take(name, server);
  if (core == nullptr) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) return nullptr;
    core = new ClientCore(client);  // never deleted: parked or left alone (see Parking)
    core->name = jack_get_client_name(client);
    core->requestedName = name;
    core->server = server;
    jack_set_process_callback(client, &ClientCore::process, core);
    jack_on_shutdown(client, &ClientCore::onShutdown, core);
    if (jack_activate(client) != 0) {
      Parking::instance().abandon(core);
      return nullptr;
    }
  }
  // The last owner (this Client or a port) stops the client and parks it.
  std::shared_ptr<ClientCore> shared(core, [](ClientCore* last) {
    if (last->finish()) {
      Parking::instance().park(last);
    } else {
      Parking::instance().abandon(last);
    }
  });
  return std::unique_ptr<Client>(new Client(std::move(shared)));
}

Client::~Client() { stop(); }

const std::string& Client::name() const { return core_->name; }
bool Client::gone() const { return core_->gone(); }
void Client::stop() { core_->stop(); }

std::unique_ptr<InputPort> Client::openInput(const std::string& shortName, OnBlock onBlock) {
  std::string fullName;
  const int slot = core_->add(shortName, true, std::move(onBlock), fullName);
  if (slot < 0) return nullptr;
  return std::unique_ptr<InputPort>(new InputPort(core_, slot, std::move(fullName)));
}

std::unique_ptr<OutputPort> Client::openOutput(const std::string& shortName) {
  std::string fullName;
  const int slot = core_->add(shortName, false, nullptr, fullName);
  if (slot < 0) return nullptr;
  return std::unique_ptr<OutputPort>(new OutputPort(core_, slot, std::move(fullName)));
}

namespace {
bool connected(int result) { return result == 0 || result == EEXIST; }
}  // namespace

bool Client::connect(const InputPort& own, const std::string& other) {
  if (core_->gone() || core_->stopped()) return false;
  return connected(jack_connect(core_->client(), other.c_str(), own.fullName().c_str()));
}

bool Client::connect(const OutputPort& own, const std::string& other) {
  if (core_->gone() || core_->stopped()) return false;
  return connected(jack_connect(core_->client(), own.fullName().c_str(), other.c_str()));
}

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

InputPort::InputPort(std::shared_ptr<ClientCore> core, int slot, std::string fullName)
    : core_(std::move(core)), slot_(slot), fullName_(std::move(fullName)) {}
InputPort::~InputPort() { core_->remove(slot_); }

OutputPort::OutputPort(std::shared_ptr<ClientCore> core, int slot, std::string fullName)
    : core_(std::move(core)), slot_(slot), fullName_(std::move(fullName)) {}
OutputPort::~OutputPort() { core_->remove(slot_); }

bool OutputPort::send(std::span<const std::uint8_t> block, std::chrono::milliseconds room) {
  return core_->send(slot_, block, room);
}

}  // namespace jack_midi
