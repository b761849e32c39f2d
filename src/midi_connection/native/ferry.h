#pragma once

// The MIDI plug-in object and its three channels (names, methods, keys and values in
// midi_connection/channel_names.h, shared with the editor's client):
//   "midi_connection/device_method"       getMidiDevices, connect, disconnect, sendMessage
//   "midi_connection/notification_event"  1 when MIDI ports were added, 2 when removed
//   "midi_connection/message_event"       {"handleId": text, "msg": bytes} per received block
// All port work is done by MidiDeviceManager.
//
// Threads: method calls, listen and cancel, and the device watch run on the platform
// thread; OnMessage runs on the MIDI driver's thread and sends its event from there
// (the host posts it to the platform thread in order).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "channels/plugin_sdk/event_channel.h"
#include "channels/plugin_sdk/method_channel.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "midi_connection/channel_names.h"
#include "midi_connection/native/midi_backend.h"
#include "midi_connection/native/midi_device_manager.h"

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

class NotificationStreamHandler final : public plugin_sdk::StreamHandler {
 public:
  explicit NotificationStreamHandler(std::shared_ptr<MidiDeviceManager> manager);

  // Takes the sink, points the device watch at it and starts the watch.
  std::optional<plugin_sdk::StreamHandlerError> onListen(const plugin_sdk::Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override;
  // Releases the sink; the device watch keeps running, its changes go unreported.
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const plugin_sdk::Value& arguments) override;

  // The plug-in is going away: no event is sent from now on.
  void shutdown() { sink_->close(); }

 private:
  std::shared_ptr<MidiDeviceManager> manager_;
  std::shared_ptr<SinkSlot> sink_ = std::make_shared<SinkSlot>();
};

class MessageStreamHandler final : public plugin_sdk::StreamHandler {
 public:
  explicit MessageStreamHandler(std::shared_ptr<MidiDeviceManager> manager);

  // Takes the sink and makes OnMessage the manager's message callback (input ports
  // opened from now on report their blocks).
  std::optional<plugin_sdk::StreamHandlerError> onListen(const plugin_sdk::Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override;
  // Releases the sink: blocks arriving from now on are dropped until the next listen.
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const plugin_sdk::Value& arguments) override;

  // Driver thread: sends the block just received on input port `handleId`.
  void OnMessage(const std::string& handleId);

  void shutdown() { sink_->close(); }

 private:
  static void onMessage(MidiDeviceManager& manager, SinkSlot& sink, const std::string& handleId);

  std::shared_ptr<MidiDeviceManager> manager_;
  std::shared_ptr<SinkSlot> sink_ = std::make_shared<SinkSlot>();
};

class Ferry final : public plugin_sdk::Plugin {
 public:
  // Creates the channels and the plug-in object and hands it to `registrar`. The
  // backend reaches the system's ports; the watch timer (default: the registrar's
  // delayed tasks) drives the device watch.
  static void RegisterWithRegistrar(plugin_sdk::PluginRegistrar& registrar, std::unique_ptr<MidiBackend> backend,
                                    std::unique_ptr<WatchTimer> watchTimer = nullptr);

  Ferry(std::shared_ptr<MidiDeviceManager> manager, std::shared_ptr<NotificationStreamHandler> notifications,
        std::shared_ptr<MessageStreamHandler> messages);
  // Runs while the host destroys the registrar: stops every event, so that no driver
  // thread reaches the host afterwards. The ports close with the manager, when the
  // host lets go of the channel handlers.
  ~Ferry() override;

  // Answers one call of the method channel, exactly once.
  static void HandleMethodCall(MidiDeviceManager& manager, const plugin_sdk::MethodCall& call,
                               plugin_sdk::MethodResult& result);

 private:
  std::shared_ptr<MidiDeviceManager> manager_;
  std::shared_ptr<NotificationStreamHandler> notifications_;
  std::shared_ptr<MessageStreamHandler> messages_;
};

// A WatchTimer on the registrar's delayed tasks (the platform thread's loop).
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
