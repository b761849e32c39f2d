#pragma once

// The plug-in SDK: the C++ layer a plug-in uses over the host's C table
// (channels/plugin_api.h). Built into each plug-in; needs only the standard library.
//
// Threads: the host runs handlers, reply callbacks and tasks on its platform thread.
// Sending, answering, posting tasks and logging may be done from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "channels/codec/value.h"
#include "channels/plugin_api.h"

namespace plugin_sdk {

using channels::Bytes;
using channels::Value;
using channels::ValueList;
using channels::ValueMap;

// A plug-in object. The registrar owns it until the host destroys the registrar.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

// The answer to one message from the application. Move-only; answer once with send()
// from any thread. Going away unanswered answers with an empty reply ("not
// implemented").
class MessageReply {
 public:
  MessageReply(const MirelPluginRegistrar* registrar, MirelReplyToken token) : registrar_(registrar), token_(token) {}
  MessageReply(MessageReply&& other) noexcept
      : registrar_(std::exchange(other.registrar_, nullptr)), token_(other.token_) {}
  MessageReply& operator=(MessageReply&& other) noexcept;
  MessageReply(const MessageReply&) = delete;
  MessageReply& operator=(const MessageReply&) = delete;
  ~MessageReply();

  void send(const Bytes& reply);
  bool pending() const { return registrar_ != nullptr; }
  // The registrar the message came through; nullptr once answered.
  const MirelPluginRegistrar* registrar() const { return registrar_; }

 private:
  const MirelPluginRegistrar* registrar_;
  MirelReplyToken token_;
};

using MessageHandler = std::function<void(const Bytes& message, MessageReply reply)>;

// The plug-in's end of the host's messenger. A cheap copyable handle, valid while
// its registrar lives.
class BinaryMessenger {
 public:
  explicit BinaryMessenger(const MirelPluginRegistrar* registrar) : registrar_(registrar) {}

  // Sends to the application's handler of `channel`. Any thread; messages of one
  // thread arrive in order.
  void send(const std::string& channel, const Bytes& message) const;
  // As above; `onReply` receives the answer on the platform thread (empty: nobody
  // handled it).
  void send(const std::string& channel, const Bytes& message, std::function<void(const Bytes&)> onReply) const;
  // Installs the handler of `channel` (replacing the one before); empty removes it.
  void setMessageHandler(const std::string& channel, MessageHandler handler) const;

  const MirelPluginRegistrar* registrar() const { return registrar_; }

 private:
  const MirelPluginRegistrar* registrar_;
};

class PluginRegistrar {
 public:
  // The wrapper of the host's handle: one per handle, kept in a process-wide table
  // and dropped, with the plug-in objects it owns, when the host destroys the
  // registrar. nullptr when `ref` is null or its table is of another version.
  static PluginRegistrar* forHandle(MirelPluginRegistrarRef ref);

  BinaryMessenger messenger() const { return BinaryMessenger(registrar_); }

  // Keeps `plugin` until the host destroys the registrar. Platform thread.
  void addPlugin(std::unique_ptr<Plugin> plugin);

  // Runs `task` on the platform thread `delay` from now (zero: on a later turn).
  // Any thread. A task still pending when the registrar is destroyed never runs.
  void postTask(std::chrono::milliseconds delay, std::function<void()> task) const;

  // One line in the editor's developer log. Any thread.
  void log(std::string_view line) const;

  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;
  ~PluginRegistrar();

 private:
  explicit PluginRegistrar(MirelPluginRegistrarRef registrar) : registrar_(registrar) {}
  static void onHostDestroyed(void* ref);

  MirelPluginRegistrarRef registrar_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace plugin_sdk
