#include "midi_connection/native/midi_device_manager.h"

#include <algorithm>

#include "midi_connection/native/handle_id.h"

namespace midi_connection {

MidiDeviceManager::MidiDeviceManager(std::unique_ptr<MidiBackend> backend, std::unique_ptr<WatchTimer> watchTimer)
    : backend_(std::move(backend)), watchTimer_(std::move(watchTimer)), inputs_(std::make_shared<InputTable>()) {}

MidiDeviceManager::~MidiDeviceManager() {
  // No tick and no notification may run into a half-destroyed manager (the backend,
  // still alive, may tell of a change until it goes).
  {
    std::lock_guard lock(portWatch_->mutex);
    portWatch_->timer = nullptr;
    portWatch_->manager = nullptr;
  }
  watchTimer_.reset();
  // Take the input ports out of the table first, so that a block arriving while they
  // close is dropped, and close them without holding the lock: closing waits for a
  // running block callback, which takes the lock itself.
  std::map<std::string, std::shared_ptr<InputPort>> inputs;
  {
    std::lock_guard lock(inputs_->mutex);
    inputs.swap(inputs_->ports);
  }
  for (auto& [handleId, port] : inputs) port->backendPort->close();
  inputs.clear();
  for (auto& [handleId, port] : outputs_) port->close();
  outputs_.clear();
}

MidiDeviceManager::HandleList& MidiDeviceManager::handleList(PortDirection direction) {
  return direction == PortDirection::input ? inputHandles_ : outputHandles_;
}

std::map<std::string, std::string> MidiDeviceManager::GetMidiDevices(std::int64_t direction) {
  return listDevices(directionFromCode(direction));
}

std::map<std::string, std::string> MidiDeviceManager::listDevices(PortDirection dir) {
  const std::vector<std::optional<PortInfo>> ports = backend_->listPorts(dir);
  HandleList& handles = handleList(dir);
  handles.clear();
  std::map<std::string, std::string> devices;
  for (std::size_t number = 0; number < ports.size(); ++number) {
    if (!ports[number]) continue;
    std::string handleId = makeHandleId(ports[number]->name, ports[number]->interfacePath);
    handles.emplace_back(handleId, static_cast<std::uint32_t>(number));
    devices.emplace(std::move(handleId), ports[number]->name);  // an earlier equal id stays
  }
  return devices;
}

std::optional<std::uint32_t> MidiDeviceManager::portNumberOf(const std::string& handleId, PortDirection direction) {
  const HandleList& handles = handleList(direction);
  const auto found =
      std::find_if(handles.begin(), handles.end(), [&](const auto& entry) { return entry.first == handleId; });
  if (found == handles.end()) return std::nullopt;
  return found->second;
}

bool MidiDeviceManager::Connect(const std::string& handleId, std::int64_t direction) {
  const PortDirection dir = directionFromCode(direction);
  const std::optional<std::uint32_t> number = portNumberOf(handleId, dir);
  if (!number) return false;
  // Reopening: close the port open under this id first. If the system will not let
  // it go, keep it (it still works) and report that no new port was opened.
  if (IsConnected(handleId, direction) && !Disconnect(handleId, direction)) return false;
  return dir == PortDirection::input ? connectInput(handleId, *number) : connectOutput(handleId, *number);
}

bool MidiDeviceManager::connectInput(const std::string& handleId, std::uint32_t portNumber) {
  auto port = std::make_shared<InputPort>();
  port->handleId = handleId;
  port->callback = messageCallback_;
  port->backendPort = backend_->openInput(
      portNumber, [table = std::weak_ptr(inputs_), record = std::weak_ptr(port)](Block block) {
        onBlock(table, record, block);
      });
  if (!port->backendPort) return false;
  std::lock_guard lock(inputs_->mutex);
  inputs_->ports.insert_or_assign(handleId, std::move(port));
  return true;
}

bool MidiDeviceManager::connectOutput(const std::string& handleId, std::uint32_t portNumber) {
  std::unique_ptr<BackendOutputPort> port = backend_->openOutput(portNumber);
  if (!port) return false;
  outputs_.insert_or_assign(handleId, std::move(port));
  return true;
}

bool MidiDeviceManager::Disconnect(const std::string& handleId, std::int64_t direction) {
  return directionFromCode(direction) == PortDirection::input ? disconnectInput(handleId)
                                                              : disconnectOutput(handleId);
}

bool MidiDeviceManager::disconnectInput(const std::string& handleId) {
  std::shared_ptr<InputPort> port;
  {
    std::lock_guard lock(inputs_->mutex);
    auto node = inputs_->ports.extract(handleId);
    if (node.empty()) return false;
    port = std::move(node.mapped());
  }
  // Out of the table, blocks still arriving are dropped; close without the lock (it
  // waits for a running block callback, which takes the lock).
  if (port->backendPort->close()) return true;
  std::lock_guard lock(inputs_->mutex);
  inputs_->ports.emplace(handleId, std::move(port));
  return false;
}

bool MidiDeviceManager::disconnectOutput(const std::string& handleId) {
  const auto found = outputs_.find(handleId);
  if (found == outputs_.end()) return false;
  if (!found->second->close()) return false;
  outputs_.erase(found);
  return true;
}

bool MidiDeviceManager::IsConnected(const std::string& handleId, std::int64_t direction) const {
  if (directionFromCode(direction) == PortDirection::output) return outputs_.contains(handleId);
  std::lock_guard lock(inputs_->mutex);
  return inputs_->ports.contains(handleId);
}

bool MidiDeviceManager::SendMessage(const std::string& handleId, std::span<const std::uint8_t> bytes) {
  const auto found = outputs_.find(handleId);
  if (found == outputs_.end() || bytes.empty()) return false;
  return found->second->send(bytes);
}

std::optional<std::vector<std::uint8_t>> MidiDeviceManager::GetReceivedData(const std::string& handleId) const {
  std::lock_guard lock(inputs_->mutex);
  const auto found = inputs_->ports.find(handleId);
  if (found == inputs_->ports.end()) return std::nullopt;
  return found->second->receivedData;
}

void MidiDeviceManager::onBlock(const std::weak_ptr<InputTable>& table, const std::weak_ptr<InputPort>& record,
                                Block block) {
  const std::shared_ptr<InputTable> inputs = table.lock();
  const std::shared_ptr<InputPort> port = record.lock();
  if (!inputs || !port) return;
  {
    std::lock_guard lock(inputs->mutex);
    const auto found = inputs->ports.find(port->handleId);
    // A port being closed (or closed and reopened) is no longer this record.
    if (found == inputs->ports.end() || found->second != port) return;
    port->receivedData.assign(block.begin(), block.end());
  }
  // The callback reads the block back through GetReceivedData before it returns.
  if (port->callback) port->callback(port->handleId);
}

bool MidiDeviceManager::SetMessageCallback(MessageCallback callback) {
  if (!callback) return false;
  messageCallback_ = std::move(callback);
  return true;
}

void MidiDeviceManager::SetDeviceChangeCallbacks(DeviceChangeCallback added, DeviceChangeCallback removed) {
  added_ = std::move(added);
  removed_ = std::move(removed);
}

void MidiDeviceManager::StartDeviceWatch() {
  if (!added_ || !removed_ || watchStarted_ || !watchTimer_) return;
  watchStarted_ = true;
  watchTimer_->start(kDeviceWatchPeriod, [this] { onDeviceWatchTimer(); });
  {
    std::lock_guard lock(portWatch_->mutex);
    portWatch_->timer = watchTimer_.get();
    portWatch_->manager = this;
  }
  backend_->watchPorts([watch = portWatch_] { onSystemChange(watch); });
  // The first look, unreported (the first tick reports what is there): a device that
  // goes before any news is then seen to go.
  look(false);
}

void MidiDeviceManager::onSystemChange(const std::shared_ptr<PortWatch>& watch) {
  std::lock_guard lock(watch->mutex);
  if (watch->timer == nullptr || watch->posted) return;
  watch->posted = true;
  // The timer never runs a task after it is gone, and it goes before the manager.
  watch->timer->post([watch] {
    MidiDeviceManager* manager = nullptr;
    {
      std::lock_guard taken(watch->mutex);
      watch->posted = false;
      manager = watch->manager;
    }
    if (manager != nullptr) manager->look(true);
  });
}

void MidiDeviceManager::look(bool report) {
  const auto compare = [this](PortDirection direction, std::set<std::string>& seen, bool& removed, bool& added) {
    std::set<std::string> now;
    for (auto& [handleId, name] : listDevices(direction)) now.insert(handleId);
    removed = removed || std::any_of(seen.begin(), seen.end(), [&](const std::string& id) { return !now.contains(id); });
    added = added || std::any_of(now.begin(), now.end(), [&](const std::string& id) { return !seen.contains(id); });
    seen = std::move(now);
  };
  bool removed = false;
  bool added = false;
  compare(PortDirection::input, seenInputs_, removed, added);
  compare(PortDirection::output, seenOutputs_, removed, added);
  if (!report) return;
  // The counts move with what was just reported, so the next tick does not report it
  // again.
  lastInputCount_ = backend_->countPorts(PortDirection::input);
  lastOutputCount_ = backend_->countPorts(PortDirection::output);
  if (removed && removed_) removed_();
  if (added && added_) added_();
}

void MidiDeviceManager::onDeviceWatchTimer() {
  const std::uint32_t in = backend_->countPorts(PortDirection::input);
  const std::uint32_t out = backend_->countPorts(PortDirection::output);
  if (in == lastInputCount_ && out == lastOutputCount_) return;
  // One count growing while the other shrinks counts as added.
  const bool added = in > lastInputCount_ || out > lastOutputCount_;
  lastInputCount_ = in;
  lastOutputCount_ = out;
  // The ports as they are now, so that news of the same change, coming after the tick,
  // is not reported again.
  look(false);
  const DeviceChangeCallback& callback = added ? added_ : removed_;
  if (callback) callback();
}

}  // namespace midi_connection
