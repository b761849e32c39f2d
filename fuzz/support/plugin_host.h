#pragma once

// The editor's host for one plug-in during one fuzz input: virtual time, a messenger,
// the registrar the plug-in is registered with (through its C table, as the editor
// does) and the application's end, which sends the calls the input describes and
// checks what comes back:
// - every call is answered exactly once, also when the registrar goes away first;
// - an answer is empty ("not implemented") or one envelope the application can read;
// - an event is one envelope the application can read, or empty (end of stream).
//
// A target sends calls as the input gives them, in the method codec's layout, so a
// seed is a list of real calls and the fuzzer mutates their bytes; the plug-in
// decodes them itself.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "support/check.h"
#include "support/records.h"

namespace fuzz_support {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;

class PluginHost {
 public:
  using OnAnswer = std::function<void(const MethodReply&)>;

  explicit PluginHost(const char* pluginName)
      : host_(std::make_unique<channels::HostRegistrar>(messenger_.plugins(), pluginName)) {}

  // Takes the registrar down (as the editor does at exit), answers what is still
  // pending, and checks that every call was answered exactly once.
  ~PluginHost() {
    destroyRegistrar();
    for (const std::string& channel : collecting_) messenger_.app().setMessageHandler(channel, {});
    check(*answers_ == calls_, "every call is answered exactly once");
  }
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // The registrar to register the plug-in with, through the handle its export gets.
  plugin_sdk::PluginRegistrar& registrar() { return *plugin_sdk::PluginRegistrar::forHandle(host_->ref()); }
  bool registered() const { return host_ != nullptr; }

  // Sends `message` on `channel`. The answer comes on a later turn of the loop (run())
  // and goes, decoded, to `onAnswer`.
  void call(const std::string& channel, Bytes message, OnAnswer onAnswer = {}) {
    ++calls_;
    messenger_.app().send(channel, std::move(message),
                          [answers = answers_, answered = std::make_shared<bool>(false),
                           onAnswer = std::move(onAnswer)](const Bytes& reply) {
                            check(!*answered, "a call is answered once");
                            *answered = true;
                            ++*answers;
                            auto decoded = channels::decodeReply(reply);
                            check(decoded.ok(), "an answer is empty or one envelope");
                            if (onAnswer) onAnswer(decoded.value());
                          });
  }

  // Receives the events of `channel`; `onEvent` gets each decoded envelope (an empty
  // event, the end of the stream, comes as notImplemented).
  void collect(const std::string& channel, OnAnswer onEvent) {
    collecting_.push_back(channel);
    messenger_.app().setMessageHandler(channel, [onEvent = std::move(onEvent)](const Bytes& event, channels::Reply) {
      auto decoded = channels::decodeReply(event);
      check(decoded.ok(), "an event is empty or one envelope");
      onEvent(decoded.value());
    });
  }

  void run() { scheduler_.runUntilIdle(); }

  // The two actions every plug-in target has. Time passes (payload: milliseconds ×2):
  void wait(const Record& record) { scheduler_.advance(std::chrono::milliseconds(record.number(0, 2))); }
  // The loop runs; with payload byte 0 odd, the registrar is destroyed first:
  void runOrGoAway(const Record& record) {
    if (record.number(0, 1) % 2 == 1) destroyRegistrar();
    run();
  }

  void destroyRegistrar() {
    host_.reset();
    scheduler_.runUntilIdle();
  }

 private:
  // Declared first, so the plug-in's last log lines still find it.
  core::LogCapture quiet_;
  core::VirtualScheduler scheduler_;
  core::ScopedScheduler installed_{scheduler_};
  channels::Messenger messenger_;
  std::unique_ptr<channels::HostRegistrar> host_;
  std::vector<std::string> collecting_;
  std::size_t calls_ = 0;
  std::shared_ptr<std::size_t> answers_ = std::make_shared<std::size_t>(0);
};

}  // namespace fuzz_support
