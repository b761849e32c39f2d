#include "midi_connection/native/ferry.h"

#include <string_view>
#include <utility>

namespace midi_connection {

using plugin_sdk::Bytes;
using plugin_sdk::StreamHandlerError;
using plugin_sdk::Value;
using plugin_sdk::ValueList;
using plugin_sdk::ValueMap;

namespace {

// The methods of the device method channel, and whether each answers a list (else a
// boolean).
struct MethodRow {
  std::string_view name;
  bool lists;
};
constexpr MethodRow kMethods[] = {
    {kGetMidiDevicesMethod, true}, {kGetMidiSystemsMethod, true}, {kConnectMethod, false},
    {kDisconnectMethod, false},    {kSendMessageMethod, false},
};

// What a call answers should the plug-in go before its work is done: nothing listed,
// nothing done. None for a method not in the table.
std::optional<Value> refusalOf(std::string_view method) {
  for (const MethodRow& row : kMethods) {
    if (row.name == method) return row.lists ? Value(ValueList{}) : Value(false);
  }
  return std::nullopt;
}

}  // namespace

void SinkSlot::take(std::unique_ptr<plugin_sdk::EventSink> sink) {
  // Declared before the lock, so a replaced sink is destroyed only after the mutex has been
  // released.
  std::unique_ptr<plugin_sdk::EventSink> previous;
  std::lock_guard lock(mutex_);
  // A listen that arrives after close() has no effect; its sink is destroyed with the parameter.
  if (closed_) return;
  previous = std::exchange(sink_, std::move(sink));
}

void SinkSlot::release() {
  std::lock_guard lock(mutex_);
  sink_.reset();
}

// Waits for a send in progress, so once this returns no thread is still inside the sink.
void SinkSlot::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  sink_.reset();
}

std::uint64_t OpenCalls::add(std::unique_ptr<plugin_sdk::MethodResult> result, Value refusal) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    result->success(refusal);
    return 0;
  }
  const std::uint64_t id = next_++;
  calls_.emplace(id, Call{std::move(result), std::move(refusal)});
  return id;
}

void OpenCalls::answer(std::uint64_t id, const std::optional<Value>& value) {
  // Answered under the lock, so that refuseAll() finds each call either open or
  // answered, never being answered.
  std::lock_guard lock(mutex_);
  const auto found = calls_.find(id);
  if (found == calls_.end()) return;
  if (value) {
    found->second.result->success(*value);
  } else {
    found->second.result->notImplemented();
  }
  calls_.erase(found);
}

void OpenCalls::refuseAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& [id, call] : calls_) call.result->success(call.refusal);
  calls_.clear();
}

NotificationStreamHandler::NotificationStreamHandler(std::shared_ptr<PortThread> ports) : ports_(std::move(ports)) {}

std::optional<StreamHandlerError> NotificationStreamHandler::onListen(const Value& /*arguments*/,
                                                                      std::unique_ptr<plugin_sdk::EventSink> events) {
  sink_->take(std::move(events));
  ports_->run([sink = sink_](MidiDeviceManager& manager) {
    auto notify = [sink](std::int32_t code) {
      sink->withSink([code](plugin_sdk::EventSink& listener) { listener.success(Value(code)); });
    };
    manager.SetDeviceChangeCallbacks([notify] { notify(kPortsAdded); }, [notify] { notify(kPortsRemoved); });
    manager.StartDeviceWatch();
  });
  return std::nullopt;
}

std::optional<StreamHandlerError> NotificationStreamHandler::onCancel(const Value& /*arguments*/) {
  sink_->release();
  return std::nullopt;
}

MessageStreamHandler::MessageStreamHandler(std::shared_ptr<PortThread> ports) : ports_(std::move(ports)) {}

std::optional<StreamHandlerError> MessageStreamHandler::onListen(const Value& /*arguments*/,
                                                                 std::unique_ptr<plugin_sdk::EventSink> events) {
  sink_->take(std::move(events));
  // Ports opened after this listen report their blocks: their connect comes later, so
  // the port thread sets the callback first.
  ports_->run([sink = sink_](MidiDeviceManager& manager) {
    // The manager owns the callback and closes its ports before it goes, so the
    // callback may refer to it plainly; the sink slot is shared because it outlives
    // neither the handler nor the manager reliably.
    manager.SetMessageCallback(
        [manager = &manager, sink](const std::string& handleId) { OnMessage(*manager, *sink, handleId); });
  });
  return std::nullopt;
}

std::optional<StreamHandlerError> MessageStreamHandler::onCancel(const Value& /*arguments*/) {
  sink_->release();
  return std::nullopt;
}

void MessageStreamHandler::OnMessage(MidiDeviceManager& manager, SinkSlot& sink, const std::string& handleId) {
  sink.withSink([&](plugin_sdk::EventSink& listener) {
    // The block belongs to the driver's buffer; the event carries a copy of its own,
    // moved into the event (a braced list of the map's entries would copy it again).
    std::optional<std::vector<std::uint8_t>> block = manager.GetReceivedData(handleId);
    if (!block) return;  // the port closed meanwhile: the block is dropped
    ValueMap event;
    event.reserve(2);
    event.emplace_back(Value(kHandleIdKey), Value(handleId));
    event.emplace_back(Value(kMsgKey), Value(std::move(*block)));
    listener.success(Value(std::move(event)));
  });
}

Ferry::Ferry(const plugin_sdk::PluginRegistrar& registrar, std::shared_ptr<PortThread> ports,
             std::shared_ptr<OpenCalls> calls, std::shared_ptr<NotificationStreamHandler> notifications,
             std::shared_ptr<MessageStreamHandler> messages)
    : registrar_(registrar),
      ports_(std::move(ports)),
      calls_(std::move(calls)),
      notifications_(std::move(notifications)),
      messages_(std::move(messages)) {}

Ferry::~Ferry() {
  notifications_->shutdown();
  messages_->shutdown();
  calls_->refuseAll();
  if (!ports_->finish()) {
    registrar_.log("The MIDI system does not answer: MIDI ports left open.");
  }
}

void Ferry::RegisterWithRegistrar(plugin_sdk::PluginRegistrar& registrar, std::unique_ptr<MidiBackend> backend,
                                  std::unique_ptr<WatchTimer> watchTimer) {
  if (!watchTimer) watchTimer = std::make_unique<RegistrarWatchTimer>(registrar);
  const plugin_sdk::MethodChannel channel(registrar.messenger(), kDeviceMethodChannel);
  auto ports = std::make_shared<PortThread>(
      std::move(backend), std::move(watchTimer),
      [&registrar](std::function<void()> task) { registrar.postTask(std::chrono::milliseconds(0), std::move(task)); });
  auto calls = std::make_shared<OpenCalls>();
  auto notifications = std::make_shared<NotificationStreamHandler>(ports);
  auto messages = std::make_shared<MessageStreamHandler>(ports);
  auto plugin = std::make_unique<Ferry>(registrar, ports, calls, notifications, messages);
  channel.setMethodCallHandler(
      [ports, calls](const plugin_sdk::MethodCall& call, std::unique_ptr<plugin_sdk::MethodResult> result) {
        HandleMethodCall(*ports, calls, call, std::move(result));
      });
  plugin_sdk::EventChannel(registrar.messenger(), kNotificationEventChannel).setStreamHandler(notifications);
  plugin_sdk::EventChannel(registrar.messenger(), kMessageEventChannel).setStreamHandler(messages);
  registrar.addPlugin(std::move(plugin));
}

void Ferry::HandleMethodCall(PortThread& ports, const std::shared_ptr<OpenCalls>& calls,
                             const plugin_sdk::MethodCall& call, std::unique_ptr<plugin_sdk::MethodResult> result) {
  std::optional<Value> refusal = refusalOf(call.method);
  if (!refusal) {
    result->notImplemented();
    return;
  }
  const std::uint64_t id = calls->add(std::move(result), std::move(*refusal));
  ports.run([calls, id, call](MidiDeviceManager& manager) { calls->answer(id, Answer(manager, call)); });
}

std::optional<Value> Ferry::Answer(MidiDeviceManager& manager, const plugin_sdk::MethodCall& call) {
  // A missing key, arguments that are not a map and a value of the wrong kind all
  // count as missing.
  const Value& arguments = call.arguments;
  const Value* directionValue = arguments.find(kDirectionKey);
  const Value* handleIdValue = arguments.find(kHandleIdKey);
  const Value* msgValue = arguments.find(kMsgKey);
  const std::optional<std::int64_t> directionArgument =
      directionValue ? directionValue->asInteger() : std::nullopt;
  const bool hasDirection = directionArgument.has_value();
  const std::int64_t direction = directionArgument.value_or(0);
  const std::string* handleId = handleIdValue ? handleIdValue->asText() : nullptr;
  const Bytes* msg = msgValue ? msgValue->asBytes() : nullptr;

  const std::string& method = call.method;
  if (method == kGetMidiDevicesMethod) {
    ValueList devices;
    if (hasDirection) {
      for (auto& [id, name] : manager.GetMidiDevices(direction)) {
        devices.emplace_back(ValueMap{{Value(kHandleIdKey), Value(id)}, {Value(kNameKey), Value(name)}});
      }
    }
    return Value(std::move(devices));
  }
  if (method == kGetMidiSystemsMethod) {
    ValueList systems;
    for (std::string& name : manager.GetMidiSystems()) systems.emplace_back(std::move(name));
    return Value(std::move(systems));
  }
  if (method == kConnectMethod) return Value(handleId && hasDirection && manager.Connect(*handleId, direction));
  if (method == kDisconnectMethod) return Value(handleId && hasDirection && manager.Disconnect(*handleId, direction));
  if (method == kSendMessageMethod) {
    if (!handleId || !msg) return Value(false);
    return Value(msg->empty() || manager.SendMessage(*handleId, *msg));
  }
  return std::nullopt;
}

void RegistrarWatchTimer::start(std::chrono::milliseconds period, std::function<void()> tick) {
  state_ = std::make_shared<State>(State{registrar_, period, std::move(tick)});
  scheduleNext(state_);
}

void RegistrarWatchTimer::post(std::function<void()> task) {
  // Before start() there is no state, so the weak reference is empty and the task would be
  // dropped.
  const std::weak_ptr<State> state = state_;
  registrar_.postTask(std::chrono::milliseconds(0), [state, task = std::move(task)] {
    if (state.lock()) task();
  });
}

// Each task queues its successor only after its tick has returned, so ticks do not overlap and the
// gap grows by the tick's own duration: a 1000 ms period with a 50 ms tick starts about every 1050
// ms.
void RegistrarWatchTimer::scheduleNext(const std::weak_ptr<State>& state) {
  const std::shared_ptr<State> current = state.lock();
  if (!current) return;
  current->registrar.postTask(current->period, [state] {
    // The shared reference keeps the state, and the function being run, alive even if the tick
    // destroys the timer; it is dropped before the next line, which then finds the state gone and
    // ends the chain.
    if (const std::shared_ptr<State> running = state.lock()) running->tick();
    scheduleNext(state);
  });
}

}  // namespace midi_connection
