/*
 * Connects three plug-in channels to one shared MidiDeviceManager. A method call is decoded,
 * passed to the manager and answered before the handler returns; events go the other way, from a
 * manager callback through a SinkSlot to the current listener. Each stream handler shares its slot
 * with the callbacks it installs, and the slot's lock settles the race between a thread that sends
 * and the platform thread that cancels or shuts down. Closing a slot is final, while a released
 * one can take a new sink.
 */
#include "midi_connection/native/ferry.h"

#include <utility>

namespace midi_connection {

using plugin_sdk::Bytes;
using plugin_sdk::StreamHandlerError;
using plugin_sdk::Value;
using plugin_sdk::ValueList;
using plugin_sdk::ValueMap;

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

NotificationStreamHandler::NotificationStreamHandler(std::shared_ptr<MidiDeviceManager> manager)
    : manager_(std::move(manager)) {}

std::optional<StreamHandlerError> NotificationStreamHandler::onListen(const Value& /*arguments*/,
                                                                      std::unique_ptr<plugin_sdk::EventSink> events) {
  sink_->take(std::move(events));
  // Captures the slot rather than the sink: after a cancel the same callback finds nothing to send
  // to, and it stays valid if the handler is gone.
  auto notify = [sink = sink_](std::int32_t code) {
    sink->withSink([code](plugin_sdk::EventSink& listener) { listener.success(Value(code)); });
  };
  // Sink and callbacks are in place before the watch starts, so its first change can already be
  // reported.
  manager_->SetDeviceChangeCallbacks([notify] { notify(kPortsAdded); }, [notify] { notify(kPortsRemoved); });
  manager_->StartDeviceWatch();
  return std::nullopt;
}

std::optional<StreamHandlerError> NotificationStreamHandler::onCancel(const Value& /*arguments*/) {
  sink_->release();
  return std::nullopt;
}

MessageStreamHandler::MessageStreamHandler(std::shared_ptr<MidiDeviceManager> manager)
    : manager_(std::move(manager)) {}

std::optional<StreamHandlerError> MessageStreamHandler::onListen(const Value& /*arguments*/,
                                                                 std::unique_ptr<plugin_sdk::EventSink> events) {
  sink_->take(std::move(events));
  // The manager owns the callback, so it may refer to the manager plainly; the sink
  // slot is shared because it outlives neither the handler nor the manager reliably.
  manager_->SetMessageCallback([manager = manager_.get(), sink = sink_](const std::string& handleId) {
    onMessage(*manager, *sink, handleId);
  });
  return std::nullopt;
}

std::optional<StreamHandlerError> MessageStreamHandler::onCancel(const Value& /*arguments*/) {
  sink_->release();
  return std::nullopt;
}

void MessageStreamHandler::OnMessage(const std::string& handleId) { onMessage(*manager_, *sink_, handleId); }

void MessageStreamHandler::onMessage(MidiDeviceManager& manager, SinkSlot& sink, const std::string& handleId) {
  // The block is fetched inside the lock, so without a listener it is not even copied. The mutex
  // is not recursive: neither the fetch nor the send may come back into this slot on the same
  // thread.
  sink.withSink([&](plugin_sdk::EventSink& listener) {
    // The block belongs to the driver's buffer; the event carries a copy of its own.
    std::optional<std::vector<std::uint8_t>> block = manager.GetReceivedData(handleId);
    if (!block) return;  // the port closed meanwhile: the block is dropped
    listener.success(
        Value(ValueMap{{Value(kHandleIdKey), Value(handleId)}, {Value(kMsgKey), Value(std::move(*block))}}));
  });
}

Ferry::Ferry(std::shared_ptr<MidiDeviceManager> manager, std::shared_ptr<NotificationStreamHandler> notifications,
             std::shared_ptr<MessageStreamHandler> messages)
    : manager_(std::move(manager)), notifications_(std::move(notifications)), messages_(std::move(messages)) {}

// Both slots close before the members are released. The manager may live on, since the method
// channel's handler and the stream handlers share it.
Ferry::~Ferry() {
  notifications_->shutdown();
  messages_->shutdown();
}

void Ferry::RegisterWithRegistrar(plugin_sdk::PluginRegistrar& registrar, std::unique_ptr<MidiBackend> backend,
                                  std::unique_ptr<WatchTimer> watchTimer) {
  if (!watchTimer) watchTimer = std::make_unique<RegistrarWatchTimer>(registrar);
  const plugin_sdk::MethodChannel channel(registrar.messenger(), kDeviceMethodChannel);
  auto manager = std::make_shared<MidiDeviceManager>(std::move(backend), std::move(watchTimer));
  auto notifications = std::make_shared<NotificationStreamHandler>(manager);
  auto messages = std::make_shared<MessageStreamHandler>(manager);
  auto plugin = std::make_unique<Ferry>(manager, notifications, messages);
  // The handler holds the manager and not the plug-in object, so answering a call does not depend
  // on the Ferry being alive.
  channel.setMethodCallHandler(
      [manager](const plugin_sdk::MethodCall& call, std::unique_ptr<plugin_sdk::MethodResult> result) {
        HandleMethodCall(*manager, call, *result);
      });
  plugin_sdk::EventChannel(registrar.messenger(), kNotificationEventChannel).setStreamHandler(notifications);
  plugin_sdk::EventChannel(registrar.messenger(), kMessageEventChannel).setStreamHandler(messages);
  registrar.addPlugin(std::move(plugin));
}

void Ferry::HandleMethodCall(MidiDeviceManager& manager, const plugin_sdk::MethodCall& call,
                             plugin_sdk::MethodResult& result) {
  // A missing key, arguments that are not a map and a value of the wrong kind all
  // count as missing.
  const Value& arguments = call.arguments;
  const Value* directionValue = arguments.find(kDirectionKey);
  const Value* handleIdValue = arguments.find(kHandleIdKey);
  const Value* msgValue = arguments.find(kMsgKey);
  const std::optional<std::int64_t> directionArgument =
      directionValue ? directionValue->asInteger() : std::nullopt;
  // Kept apart from the value because 0 is a real direction (input); with value_or(0) alone a
  // missing direction would pass as input.
  const bool hasDirection = directionArgument.has_value();
  const std::int64_t direction = directionArgument.value_or(0);
  const std::string* handleId = handleIdValue ? handleIdValue->asText() : nullptr;
  const Bytes* msg = msgValue ? msgValue->asBytes() : nullptr;

  const std::string& method = call.method;
  if (method == kGetMidiDevicesMethod) {
    ValueList devices;
    // Without a direction the answer is an empty list, not an error.
    if (hasDirection) {
      for (auto& [id, name] : manager.GetMidiDevices(direction)) {
        devices.emplace_back(ValueMap{{Value(kHandleIdKey), Value(id)}, {Value(kNameKey), Value(name)}});
      }
    }
    result.success(Value(std::move(devices)));
  } else if (method == kGetMidiSystemsMethod) {
    ValueList systems;
    for (std::string& name : manager.GetMidiSystems()) systems.emplace_back(std::move(name));
    result.success(Value(std::move(systems)));
  } else if (method == kConnectMethod) {
    // The manager is asked only when both arguments are present; otherwise the answer is false.
    result.success(Value(handleId && hasDirection && manager.Connect(*handleId, direction)));
  } else if (method == kDisconnectMethod) {
    result.success(Value(handleId && hasDirection && manager.Disconnect(*handleId, direction)));
  } else if (method == kSendMessageMethod) {
    if (!handleId || !msg) {
      result.success(Value(false));
    } else {
      // An empty message counts as sent without reaching the manager, even for an unknown handle
      // id, because a backend port accepts only non-empty blocks.
      result.success(Value(msg->empty() || manager.SendMessage(*handleId, *msg)));
    }
  } else {
    result.notImplemented();
  }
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
