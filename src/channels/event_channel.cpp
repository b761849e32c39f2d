/*
 * Turns the messages on one channel into a stream of values. The first sink makes Listening
 * install a message handler and send "listen"; events then go to the sinks present, and the
 * removal of the last one sends "cancel". Starting and ending a listening both raise generation_,
 * and the callbacks for events and for the "listen" answer carry the number they were made with,
 * so late ones are dropped. The stream's function owns the Listening, while teardowns and those
 * callbacks hold it weakly.
 */
#include "channels/event_channel.h"

#include <memory>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/method_channel.h"
#include "core/log.h"

namespace channels {

namespace {

// The listening of one event channel. Lives as long as its stream; used on the
// platform thread only.
class Listening : public std::enable_shared_from_this<Listening> {
 public:
  Listening(BinaryMessenger messenger, std::string name, Value arguments)
      : messenger_(std::move(messenger)), name_(std::move(name)), arguments_(std::move(arguments)) {}

  void add(const core::SinkPtr<Value>& sink) {
    // The sink is stored before its teardown is added, so that a teardown that runs at once finds
    // it. The list may then be empty again, which is why that is checked before start.
    listeners_.push_back(sink);
    std::weak_ptr<Listening> weak = weak_from_this();
    const core::Sink<Value>* raw = sink.get();
    sink->addTeardown([weak, raw] {
      if (auto self = weak.lock()) self->remove(raw);
    });
    if (!active_ && !listeners_.empty()) start();
  }

 private:
  void remove(const core::Sink<Value>* sink) {
    std::erase_if(listeners_, [sink](const core::SinkPtr<Value>& s) { return s.get() == sink; });
    if (listeners_.empty() && active_) stop();
  }

  void start() {
    active_ = true;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<Listening> weak = weak_from_this();
    // Installed before "listen" is sent, so that an event that follows at once finds the handler.
    messenger_.setMessageHandler(name_, [weak, generation](Bytes message, Reply) {
      if (auto self = weak.lock()) self->onEvent(generation, message);
    });
    messenger_.send(name_, encodeMethodCall("listen", arguments_), [weak, generation](Bytes reply) {
      if (auto self = weak.lock()) self->onListenAnswer(generation, reply);
    });
  }

  void stop() {
    active_ = false;
    ++generation_;
    messenger_.setMessageHandler(name_, {});
    // Captures a copy of the name and not this object, which may be gone when the answer comes.
    messenger_.send(name_, encodeMethodCall("cancel", arguments_), [name = name_](Bytes reply) {
      auto decoded = decodeReply(reply);
      if (decoded.ok() && decoded.value().kind == MethodReply::Kind::success) return;
      std::string reason = !decoded.ok()                                          ? decoded.error().describe()
                           : decoded.value().kind == MethodReply::Kind::error ? decoded.value().error.code
                                                                                : "not implemented";
      core::log("Failed to cancel the event stream " + name + ": " + reason);
    });
  }

  // For example, the first start gives 1, the stop 2 and the next start 3; an answer tagged 1 that
  // arrives now is ignored.
  bool current(std::uint64_t generation) const { return active_ && generation == generation_; }

  // A sink may leave while it is being served, and remove would then change listeners_ under the
  // loop. The copy also keeps the sinks alive until the loop ends.
  std::vector<core::SinkPtr<Value>> snapshot() const { return listeners_; }

  void onListenAnswer(std::uint64_t generation, const Bytes& reply) {
    if (!current(generation)) return;
    auto decoded = decodeReply(reply);
    if (!decoded.ok()) {
      fail(channelError(name_, {"invalid-reply", decoded.error().describe(), Value()}));
      return;
    }
    const MethodReply& answer = decoded.value();
    if (answer.kind == MethodReply::Kind::error) {
      fail(channelError(name_, answer.error));
    } else if (answer.kind == MethodReply::Kind::notImplemented) {
      fail(core::Error::of("No implementation found for method listen on channel " + name_,
                           NotImplementedError{name_, "listen"}));
    }
  }

  void onEvent(std::uint64_t generation, const Bytes& message) {
    if (!current(generation)) return;
    if (message.empty()) {
      // End of stream: this listening is over for everyone listening now; no cancel.
      active_ = false;
      ++generation_;
      messenger_.setMessageHandler(name_, {});
      // Emptied before done() is called: teardowns that run then find active_ false, so no
      // "cancel" goes out, and a sink added meanwhile starts a new listening.
      auto listeners = std::exchange(listeners_, {});
      for (const auto& sink : listeners) sink->done();
      return;
    }
    auto decoded = decodeReply(message);
    if (!decoded.ok()) {
      fail(channelError(name_, {"invalid-event", decoded.error().describe(), Value()}));
      return;
    }
    const MethodReply& event = decoded.value();
    if (event.kind == MethodReply::Kind::success) {
      for (const auto& sink : snapshot()) sink->data(event.result);
    } else {
      // decodeReply gives notImplemented only for an empty message, which is handled above, so
      // this is an error envelope.
      fail(channelError(name_, event.error));
    }
  }

  void fail(const core::Error& error) {
    for (const auto& sink : snapshot()) sink->error(error);
  }

  BinaryMessenger messenger_;
  std::string name_;
  Value arguments_;
  std::vector<core::SinkPtr<Value>> listeners_;
  bool active_ = false;
  // Tags the answers and events of one listening, so those of an earlier one are ignored.
  std::uint64_t generation_ = 0;
};

}  // namespace

EventChannel::EventChannel(BinaryMessenger messenger, std::string name, Value listenArguments) : name_(name) {
  auto listening = std::make_shared<Listening>(std::move(messenger), std::move(name), std::move(listenArguments));
  stream_ = core::Stream<Value>([listening](const core::SinkPtr<Value>& sink) { listening->add(sink); });
}

}  // namespace channels
