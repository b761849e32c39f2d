#pragma once

// The port layer of the MIDI plug-in: lists the computer's MIDI ports, names each
// with a handle id that stays the same while the port exists, opens and closes
// ports by handle id, sends blocks to open output ports and hands every block
// received on an open input port to one message callback. Beside it runs the device
// watch, which reports ports coming and going: as soon as the system tells of a
// change (the ports listed again and compared with the last look), and, for what the
// system does not tell, by polling the port counts once a second.
//
// Threads: every member function is called on one thread, the manager's own: in the
// plug-in its port thread (port_thread.h), since listing, opening, closing and sending
// can wait for as long as the MIDI system does not answer; the watch timer ticks
// there too. The backend delivers received blocks on its driver thread; there the
// manager stores the block in its port and calls the port's message callback, which
// reads the block with GetReceivedData() before returning. The open input table is
// shared between the two threads under one lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "midi_connection/native/midi_backend.h"

namespace midi_connection {

class MidiDeviceManager {
 public:
  // Told the handle id of an input port that has a new block. Runs on the driver
  // thread; call GetReceivedData(handleId) before returning to read the block.
  using MessageCallback = std::function<void(const std::string& handleId)>;
  using DeviceChangeCallback = std::function<void()>;

  // The device watch ticks every kDeviceWatchPeriod once started.
  static constexpr std::chrono::milliseconds kDeviceWatchPeriod{1000};

  MidiDeviceManager(std::unique_ptr<MidiBackend> backend, std::unique_ptr<WatchTimer> watchTimer);
  // Stops the device watch and closes the ports still open.
  ~MidiDeviceManager();
  MidiDeviceManager(const MidiDeviceManager&) = delete;
  MidiDeviceManager& operator=(const MidiDeviceManager&) = delete;

  // Handle id -> port name for `direction` (0 input, any other value output),
  // ordered by handle id byte by byte; of two ports with the same handle id the one
  // listed first by the system wins. Records the direction's handle list, which
  // Connect() needs.
  std::map<std::string, std::string> GetMidiDevices(std::int64_t direction);

  // The MIDI systems that answer now (MidiBackend::systems()).
  std::vector<std::string> GetMidiSystems() { return backend_->systems(); }

  // Opens the port listed under `handleId` by the last GetMidiDevices(direction).
  // A port already open under that handle id is closed first and reopened; when it
  // cannot be closed, the open port is kept and the result is false. false when the
  // handle id is not in the list or the system cannot open the port.
  bool Connect(const std::string& handleId, std::int64_t direction);

  // Closes an open port. false when no such port is open, or when the system
  // refuses to close it (the port then stays open and usable).
  bool Disconnect(const std::string& handleId, std::int64_t direction);

  bool IsConnected(const std::string& handleId, std::int64_t direction) const;

  // Sends one block to an open output port. false when no such port is open, the
  // block is empty, or the system refuses it.
  bool SendMessage(const std::string& handleId, std::span<const std::uint8_t> bytes);

  // The last block received on an open input port; none when no input port is open
  // under that handle id. Any thread (in practice the driver thread, inside the
  // message callback).
  std::optional<std::vector<std::uint8_t>> GetReceivedData(const std::string& handleId) const;

  // Stores the callback that input ports opened from now on get a copy of. false,
  // and nothing stored, when `callback` is empty.
  bool SetMessageCallback(MessageCallback callback);

  // Stores the device watch callbacks; either may be empty.
  void SetDeviceChangeCallbacks(DeviceChangeCallback added, DeviceChangeCallback removed);

  // Starts the device watch, when both device watch callbacks are set: the system's
  // notifications, and the port counts polled every second (the first tick reports
  // "added" when any port exists). The watch runs once: later calls do nothing. The
  // counts start at 0 with the manager; the first look is taken at the start.
  //
  // On a notification (handed to the manager's thread; several waiting count as one)
  // both directions are listed again: "removed" when a handle id seen at the last look
  // is gone, then "added" when one is new. A device unplugged and plugged in again
  // between two looks comes back under new handle ids (see the backend), so it is
  // reported as both.
  void StartDeviceWatch();

 private:
  struct InputPort {
    std::string handleId;
    MessageCallback callback;
    // The last block received; guarded by the input table's mutex.
    std::vector<std::uint8_t> receivedData;
    std::unique_ptr<BackendInputPort> backendPort;
  };
  // The open input ports, shared with the driver threads. Blocks reach it through
  // weak references, so a driver that calls late (after its port closed, or after
  // the manager is gone) finds nothing and its block is dropped.
  struct InputTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<InputPort>> ports;
  };
  using HandleList = std::vector<std::pair<std::string, std::uint32_t>>;

  HandleList& handleList(PortDirection direction);
  std::optional<std::uint32_t> portNumberOf(const std::string& handleId, PortDirection direction);
  bool connectInput(const std::string& handleId, std::uint32_t portNumber);
  bool connectOutput(const std::string& handleId, std::uint32_t portNumber);
  bool disconnectInput(const std::string& handleId);
  bool disconnectOutput(const std::string& handleId);
  // Lists `direction` and records its handle list (what Connect() needs).
  std::map<std::string, std::string> listDevices(PortDirection direction);
  // Driver thread.
  static void onBlock(const std::weak_ptr<InputTable>& table, const std::weak_ptr<InputPort>& port, Block block);
  void onDeviceWatchTimer();
  // Lists both directions and compares the handle ids with the last look; reports
  // what changed when `report`.
  void look(bool report);

  // Where the backend's notifications go, from the system's thread: one task posted to
  // the manager's thread at a time. `timer` is cleared before the manager goes.
  struct PortWatch {
    std::mutex mutex;
    WatchTimer* timer = nullptr;
    MidiDeviceManager* manager = nullptr;
    bool posted = false;
  };
  static void onSystemChange(const std::shared_ptr<PortWatch>& watch);

  std::unique_ptr<MidiBackend> backend_;
  std::unique_ptr<WatchTimer> watchTimer_;

  std::shared_ptr<InputTable> inputs_;

  // Platform thread only.
  std::map<std::string, std::unique_ptr<BackendOutputPort>> outputs_;
  HandleList inputHandles_;
  HandleList outputHandles_;
  MessageCallback messageCallback_;
  DeviceChangeCallback added_;
  DeviceChangeCallback removed_;
  bool watchStarted_ = false;
  std::uint32_t lastInputCount_ = 0;
  std::uint32_t lastOutputCount_ = 0;
  std::shared_ptr<PortWatch> portWatch_ = std::make_shared<PortWatch>();
  // The handle ids of the last look (at the start, then after each piece of news).
  std::set<std::string> seenInputs_;
  std::set<std::string> seenOutputs_;
};

}  // namespace midi_connection
