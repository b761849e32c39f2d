#pragma once

// The MIDI plug-in object and its three channels (names, methods, keys and values in
// midi_connection/channel_names.h, shared with the editor's client):
//   "midi_connection/device_method"       getMidiDevices, connect, disconnect, sendMessage
//   "midi_connection/notification_event"  1 when MIDI ports were added, 2 when removed
//   "midi_connection/message_event"       {"handleId": text, "msg": bytes} per received block
// All port work is done by MidiDeviceManager, on the plug-in's port thread
// (port_thread.h), so that a MIDI system that does not answer never holds up the
// platform thread.
//
// Threads: the host calls the channels' handlers (method calls, listen and cancel) on
// the platform thread; each hands its work to the port thread, which answers the call
// there when the work is done (the host posts answers and events to the platform
// thread, in order per thread). The device watch ticks on the platform thread and
// counts on the port thread. A received block's event is sent from the MIDI driver's
// thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channels/plugin_sdk/event_channel.h"
#include "channels/plugin_sdk/method_channel.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "midi_connection/channel_names.h"
#include "midi_connection/native/midi_backend.h"
#include "midi_connection/native/midi_device_manager.h"
#include "midi_connection/native/port_thread.h"

namespace midi_connection {

// The event sink of an event channel's current listener, shared with the threads
// that send through it. One lock serialises sending and releasing, so an event is
// either sent through a live sink or dropped. After close() nothing is sent again.
class SinkSlot {
 public:
  void take(std::unique_ptr<plugin_sdk::EventSink> sink);
  void release();
  // Releases the sink for good: the plug-in is going away.
  void close();
  // Runs `send` with the sink under the lock, when one is held.
  template <class F>
  void withSink(F send) {
    std::lock_guard lock(mutex_);
    if (sink_) send(*sink_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<plugin_sdk::EventSink> sink_;
  bool closed_ = false;
};

// The calls of the method channel taken and not answered yet. The port thread answers
// each when its work is done. The plug-in going away refuses those still open itself
// (the port thread may be held up by the MIDI system for longer than the host lives),
// so every call is answered exactly once, and none from the port thread afterwards.
class OpenCalls {
 public:
  // Keeps `result` until answered; `refusal` is its answer should the plug-in go
  // first. Platform thread.
  std::uint64_t add(std::unique_ptr<plugin_sdk::MethodResult> result, plugin_sdk::Value refusal);
  // Answers call `id` with `value`, or "not implemented" for none; nothing when it
  // has been answered. Any thread.
  void answer(std::uint64_t id, const std::optional<plugin_sdk::Value>& value);
  // Answers every open call with its refusal; calls answered later are refused at
  // once. Platform thread.
  void refuseAll();

 private:
  struct Call {
    std::unique_ptr<plugin_sdk::MethodResult> result;
    plugin_sdk::Value refusal;
  };
  std::mutex mutex_;
  std::map<std::uint64_t, Call> calls_;
  std::uint64_t next_ = 1;
  bool closed_ = false;
};

class NotificationStreamHandler final : public plugin_sdk::StreamHandler {
 public:
  explicit NotificationStreamHandler(std::shared_ptr<PortThread> ports);

  // Takes the sink, points the device watch at it and starts the watch.
  std::optional<plugin_sdk::StreamHandlerError> onListen(const plugin_sdk::Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override;
  // Releases the sink; the device watch keeps running, its changes go unreported.
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const plugin_sdk::Value& arguments) override;

  // The plug-in is going away: no event is sent from now on.
  void shutdown() { sink_->close(); }

 private:
  std::shared_ptr<PortThread> ports_;
  std::shared_ptr<SinkSlot> sink_ = std::make_shared<SinkSlot>();
};

class MessageStreamHandler final : public plugin_sdk::StreamHandler {
 public:
  explicit MessageStreamHandler(std::shared_ptr<PortThread> ports);

  // Takes the sink and makes OnMessage the manager's message callback (input ports
  // opened from now on report their blocks).
  std::optional<plugin_sdk::StreamHandlerError> onListen(const plugin_sdk::Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override;
  // Releases the sink: blocks arriving from now on are dropped until the next listen.
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const plugin_sdk::Value& arguments) override;

  void shutdown() { sink_->close(); }

 private:
  // The manager's message callback (driver thread): sends the block just received on
  // input port `handleId`.
  static void OnMessage(MidiDeviceManager& manager, SinkSlot& sink, const std::string& handleId);

  std::shared_ptr<PortThread> ports_;
  std::shared_ptr<SinkSlot> sink_ = std::make_shared<SinkSlot>();
};

class Ferry final : public plugin_sdk::Plugin {
 public:
  // Creates the channels, the port thread and the plug-in object and hands it to
  // `registrar`. The backend reaches the system's ports; the watch timer (default: the
  // registrar's delayed tasks; platform thread) drives the device watch.
  static void RegisterWithRegistrar(plugin_sdk::PluginRegistrar& registrar, std::unique_ptr<MidiBackend> backend,
                                    std::unique_ptr<WatchTimer> watchTimer = nullptr);

  Ferry(const plugin_sdk::PluginRegistrar& registrar, std::shared_ptr<PortThread> ports,
        std::shared_ptr<OpenCalls> calls, std::shared_ptr<NotificationStreamHandler> notifications,
        std::shared_ptr<MessageStreamHandler> messages);
  // Runs while the host destroys the registrar: stops every event and refuses the
  // calls still open, so that no other thread reaches the host afterwards; then the
  // ports close on the port thread, which the platform thread waits for up to
  // PortThread::kClosePatience (a line in the log when they could not be closed).
  ~Ferry() override;

  // Takes one call of the method channel, to be answered exactly once: a method of the
  // table by the port thread, any other at once ("not implemented"). Platform thread.
  static void HandleMethodCall(PortThread& ports, const std::shared_ptr<OpenCalls>& calls,
                               const plugin_sdk::MethodCall& call, std::unique_ptr<plugin_sdk::MethodResult> result);
  // The result of a call of the table (port thread); none for another method.
  static std::optional<plugin_sdk::Value> Answer(MidiDeviceManager& manager, const plugin_sdk::MethodCall& call);

 private:
  const plugin_sdk::PluginRegistrar& registrar_;
  std::shared_ptr<PortThread> ports_;
  std::shared_ptr<OpenCalls> calls_;
  std::shared_ptr<NotificationStreamHandler> notifications_;
  std::shared_ptr<MessageStreamHandler> messages_;
};

// A WatchTimer on the registrar's delayed tasks (the platform thread's loop). Platform
// thread.
class RegistrarWatchTimer final : public WatchTimer {
 public:
  explicit RegistrarWatchTimer(const plugin_sdk::PluginRegistrar& registrar) : registrar_(registrar) {}
  void start(std::chrono::milliseconds period, std::function<void()> tick) override;
  // Runs after start() only (the device watch posts nothing before it starts).
  void post(std::function<void()> task) override;

 private:
  struct State {
    const plugin_sdk::PluginRegistrar& registrar;
    std::chrono::milliseconds period;
    std::function<void()> tick;
  };
  static void scheduleNext(const std::weak_ptr<State>& state);

  const plugin_sdk::PluginRegistrar& registrar_;
  // The pending task holds only a weak reference: destroying the timer stops it.
  std::shared_ptr<State> state_;
};

}  // namespace midi_connection
