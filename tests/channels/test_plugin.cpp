// A tiny plug-in for the loader's tests, built as a real shared library. It speaks
// only through the SDK over the host's C table.

#include <memory>
#include <string>

#include "channels/plugin_api.h"
#include "channels/plugin_sdk/event_channel.h"
#include "channels/plugin_sdk/method_channel.h"
#include "channels/plugin_sdk/plugin_registrar.h"

namespace {

using plugin_sdk::Value;

// Exists so that its destruction shows in the host's log. It keeps a reference to the registrar
// and uses it in the destructor, so the registrar must outlive it.
class TestPlugin : public plugin_sdk::Plugin {
 public:
  explicit TestPlugin(plugin_sdk::PluginRegistrar& registrar) : registrar_(registrar) {}
  ~TestPlugin() override { registrar_.log("Test plug-in destroyed"); }

 private:
  plugin_sdk::PluginRegistrar& registrar_;
};

// Holds the sink of the current listening.
class Events : public plugin_sdk::StreamHandler {
 public:
  // Takes ownership of the sink, replacing an earlier one. Returning nullopt reports success.
  std::optional<plugin_sdk::StreamHandlerError> onListen(const Value&,
                                                         std::unique_ptr<plugin_sdk::EventSink> sink) override {
    sink_ = std::move(sink);
    return std::nullopt;
  }
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const Value&) override {
    sink_.reset();
    return std::nullopt;
  }
  // Without a listener the event is dropped. That happens when a delayed task fires after onCancel
  // has released the sink.
  void emit(const Value& event) {
    if (sink_) sink_->success(event);
  }

 private:
  std::unique_ptr<plugin_sdk::EventSink> sink_;
};

}  // namespace

// The name must match the export in the loader test's plug-in description letter for letter, and
// extern "C" keeps C++ from mangling it.
extern "C" MIREL_PLUGIN_EXPORT void ChannelsTestPluginCApiRegisterWithRegistrar(MirelPluginRegistrarRef ref) {
  plugin_sdk::PluginRegistrar* registrar = plugin_sdk::PluginRegistrar::forHandle(ref);
  if (registrar == nullptr) return;
  // Shared by the stream handler, the method handler and any pending task, so emit() finds a live
  // object whichever of them goes first.
  auto events = std::make_shared<Events>();
  plugin_sdk::EventChannel(registrar->messenger(), "test_plugin/events").setStreamHandler(events);
  // The channel objects are temporaries, and what stays behind is the handler. Each of its
  // branches answers the result exactly once.
  plugin_sdk::MethodChannel(registrar->messenger(), "test_plugin/method")
      .setMethodCallHandler([registrar, events](const plugin_sdk::MethodCall& call,
                                                std::unique_ptr<plugin_sdk::MethodResult> result) {
        if (call.method == "echo") {
          result->success(call.arguments);
        } else if (call.method == "emitLater") {
          // Through the host's timer: the event comes `arguments` ms later.
          const auto delay = call.arguments.asInteger().value_or(0);
          // The task captures its own copy of the shared pointer. The call itself is answered
          // right away, before the tick is due.
          registrar->postTask(std::chrono::milliseconds(delay), [events] { events->emit("tick"); });
          result->success(true);
        } else {
          result->notImplemented();
        }
      });
  // Hands the plug-in object to the registrar, which from here on decides when the destructor
  // logs.
  registrar->addPlugin(std::make_unique<TestPlugin>(*registrar));
}
