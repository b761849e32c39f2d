#include "channels/messenger.h"

#include <atomic>
#include <map>
#include <mutex>

#include "core/log.h"
#include "core/scheduler.h"

namespace channels {

namespace detail {

struct MessengerState {
  using HandlerPtr = std::shared_ptr<const MessageHandler>;

  std::mutex mutex;
  // One table per end: [0] the application's, [1] the plug-ins'.
  std::map<std::string, HandlerPtr, std::less<>> handlers[2];
  // Bytes of answerless messages (events) posted and not yet delivered. A device that
  // floods while the loop is stalled must not grow memory without limit.
  std::atomic<std::size_t> queuedEventBytes{0};
  std::atomic<bool> droppingEvents{false};

  HandlerPtr find(int end, const std::string& channel) {
    std::lock_guard lock(mutex);
    auto it = handlers[end].find(channel);
    return it == handlers[end].end() ? nullptr : it->second;
  }
};

}  // namespace detail

namespace {

constexpr int kAppEnd = 0;
constexpr int kPluginEnd = 1;

// Delivers an answer to the sender's callback on a later turn, while the messenger lives.
Reply::Deliver deliveryTo(std::weak_ptr<detail::MessengerState> messenger, ReplyCallback onReply) {
  return [messenger = std::move(messenger), onReply = std::move(onReply)](Bytes reply) {
    // A reply given up while the program shuts down goes nowhere.
    if (messenger.expired()) return;
    core::scheduler().post([messenger, onReply, reply = std::move(reply)] {
      if (messenger.lock()) onReply(reply);
    });
  };
}

}  // namespace

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (deliver_) send({});
    deliver_ = std::exchange(other.deliver_, nullptr);
  }
  return *this;
}

Reply::~Reply() {
  if (deliver_) send({});
}

void Reply::send(Bytes reply) {
  if (auto deliver = std::exchange(deliver_, nullptr)) deliver(std::move(reply));
}

void BinaryMessenger::send(const std::string& channel, Bytes message, ReplyCallback onReply) const {
  std::weak_ptr<detail::MessengerState> weak = state_;
  const int target = 1 - end_;
  // Only events are counted and dropped: a call always gets its answer.
  const std::size_t eventBytes = onReply ? 0 : message.size() + 1;
  if (eventBytes > 0) {
    const std::size_t queued = state_->queuedEventBytes.fetch_add(eventBytes) + eventBytes;
    if (queued > kMaxQueuedEventBytes) {
      state_->queuedEventBytes.fetch_sub(eventBytes);
      if (!state_->droppingEvents.exchange(true))
        core::log("Dropping messages on " + channel + ": the application is not keeping up");
      return;
    }
  }
  core::scheduler().post([weak, target, channel, eventBytes, message = std::move(message),
                          onReply = std::move(onReply)]() mutable {
    auto state = weak.lock();
    if (!state) return;
    if (eventBytes > 0 && state->queuedEventBytes.fetch_sub(eventBytes) - eventBytes < kMaxQueuedEventBytes / 2)
      state->droppingEvents.store(false);
    Reply reply = onReply ? Reply(deliveryTo(weak, std::move(onReply))) : Reply();
    auto handler = state->find(target, channel);
    state.reset();
    // Without a handler the reply goes away unanswered: the sender gets an empty answer.
    if (handler) (*handler)(std::move(message), std::move(reply));
  });
}

void BinaryMessenger::setMessageHandler(const std::string& channel, MessageHandler handler) const {
  detail::MessengerState::HandlerPtr previous;
  {
    std::lock_guard lock(state_->mutex);
    auto& table = state_->handlers[end_];
    auto it = table.find(channel);
    if (it != table.end()) {
      previous = std::move(it->second);
      table.erase(it);
    }
    if (handler) table.emplace(channel, std::make_shared<const MessageHandler>(std::move(handler)));
  }
  // `previous` is released here, outside the lock: releasing a plug-in's handler may
  // call back into the messenger.
}

Messenger::Messenger() : state_(std::make_shared<detail::MessengerState>()) {}

BinaryMessenger Messenger::app() const { return BinaryMessenger(state_, kAppEnd); }
BinaryMessenger Messenger::plugins() const { return BinaryMessenger(state_, kPluginEnd); }

Messenger& platformMessenger() {
  static Messenger messenger;
  return messenger;
}

}  // namespace channels
