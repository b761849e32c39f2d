#pragma once

// The messenger: named channels between the application and its plug-ins.
//
// A Messenger has two ends, the application's and the plug-ins'. A message sent at
// one end goes to the handler registered for its channel name at the other end; each
// end has at most one handler per name. The handler answers through a Reply, which
// reaches the sender's reply callback.
//
// Threads: handlers and reply callbacks always run on the platform thread, the loop
// of core::scheduler() (the UI thread in the program). send() may be called from any
// thread; every message is delivered on a later turn of the loop, in the order of
// the send() calls of each thread. setMessageHandler() may be called from any thread.

#include <functional>
#include <memory>
#include <string>

#include "channels/codec/value.h"

namespace channels {

// The answer to one received message. Move-only; answer once with send() from any
// thread, now or later. A Reply that goes away unanswered answers with an empty reply
// ("not implemented"), so a sender never waits for an answer that cannot come.
class Reply {
 public:
  using Deliver = std::function<void(Bytes)>;

  // A reply nobody waits for.
  Reply() = default;
  explicit Reply(Deliver deliver) : deliver_(std::move(deliver)) {}
  Reply(Reply&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // Later calls do nothing.
  void send(Bytes reply);
  // True until answered (false for a reply nobody waits for).
  bool pending() const { return static_cast<bool>(deliver_); }

 private:
  Deliver deliver_;
};

using MessageHandler = std::function<void(Bytes message, Reply reply)>;

// The most bytes of messages without a reply callback (events) that may wait for the
// loop at once. Beyond it further events are dropped, with one log line, until the
// loop has caught up with half of them.
inline constexpr std::size_t kMaxQueuedEventBytes = 16u << 20;
using ReplyCallback = std::function<void(Bytes reply)>;

namespace detail {
struct MessengerState;
}

// One end of a messenger. A cheap handle: copies share the messenger, which lives as
// long as any handle does.
class BinaryMessenger {
 public:
  // Sends `message` on `channel` to the other end. `onReply` (optional) receives the
  // answer on the platform thread; an empty answer means nobody handled the message.
  // When no handler is registered for the channel the answer is empty. A message
  // without `onReply` is dropped when kMaxQueuedEventBytes are already waiting.
  void send(const std::string& channel, Bytes message, ReplyCallback onReply = {}) const;

  // Registers the handler of `channel` at this end, replacing the one before; an
  // empty handler removes it. A replaced handler is released after any call of it
  // that is under way has returned.
  void setMessageHandler(const std::string& channel, MessageHandler handler) const;

 private:
  friend class Messenger;
  BinaryMessenger(std::shared_ptr<detail::MessengerState> state, int end) : state_(std::move(state)), end_(end) {}

  std::shared_ptr<detail::MessengerState> state_;
  int end_ = 0;
};

class Messenger {
 public:
  Messenger();
  // The application's end: its method and event channels send here.
  BinaryMessenger app() const;
  // The plug-ins' end: the registrars of loaded plug-ins send here.
  BinaryMessenger plugins() const;

 private:
  std::shared_ptr<detail::MessengerState> state_;
};

// The program's messenger, where the application's plug-in clients and the loaded
// plug-ins meet. Created on first use; lives until the process exits.
Messenger& platformMessenger();

}  // namespace channels
