/*
 * Runs the listen/cancel protocol for a plug-in's event stream and gates the events sent into it.
 * setStreamHandler() installs one message handler that owns the channel's state and numbers the
 * listenings. An EventSink remembers its own number and sends only while the shared counter still
 * holds it, so storing another number silences the sink without touching it.
 */
#include "channels/plugin_sdk/event_channel.h"

namespace plugin_sdk {

bool EventSink::active() const { return !ended_.load() && current_->load() == listening_; }

void EventSink::send(const Bytes& message) {
  if (active()) messenger_.send(channel_, message);
}

void EventSink::success(const Value& event) { send(channels::encodeSuccessEnvelope(event)); }

void EventSink::error(const std::string& code, const std::optional<std::string>& message, const Value& details) {
  send(channels::encodeErrorEnvelope(code, message, details));
}

void EventSink::endOfStream() {
  if (!active()) return;
  // Ends this sink only. The channel still counts as listening, so a later cancel or listen
  // reaches the handler's onCancel.
  ended_ = true;
  messenger_.send(channel_, {});
}

EventChannel::EventChannel(BinaryMessenger messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) const {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    return;
  }
  // The channel's listening state; lives in the messenger's handler, used on the
  // platform thread. `current` numbers the listenings (0: none) and is read by sinks
  // on any thread.
  struct State {
    std::shared_ptr<StreamHandler> handler;
    // Held by shared pointer because a sink may outlive this state and still read the number.
    std::shared_ptr<std::atomic<std::uint64_t>> current = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t issued = 0;
    bool listening = false;
  };
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);

  auto answer = [](const std::optional<StreamHandlerError>& error) {
    return error ? channels::encodeErrorEnvelope(error->code, error->message, error->details)
                 : channels::encodeSuccessEnvelope(Value());
  };

  messenger_.setMessageHandler(name_, [state, answer, messenger = messenger_, name = name_](const Bytes& message,
                                                                                              MessageReply reply) {
    auto call = channels::decodeMethodCall(message);
    if (!call.ok()) {
      reply.send({});
      return;
    }
    const std::string& method = call.value().method;
    if (method == "listen") {
      if (state->listening) {
        state->listening = false;
        // Cleared before onCancel runs, so the old sink is already quiet while the handler stops
        // its source.
        state->current->store(0);
        state->handler->onCancel(Value());
      }
      // Numbers are not reused: after listening 1 is cancelled the next is 2, and a sink left over
      // from 1 stays quiet.
      const std::uint64_t listening = ++state->issued;
      // Stored before onListen so the handler can send events from inside that call.
      state->current->store(listening);
      auto sink = std::make_unique<EventSink>(messenger, name, state->current, listening);
      auto error = state->handler->onListen(call.value().arguments, std::move(sink));
      if (error) {
        // A refused listening leaves no live number, so a sink the handler kept sends nothing, and
        // a later cancel finds no active stream.
        state->current->store(0);
      } else {
        state->listening = true;
      }
      reply.send(answer(error));
    } else if (method == "cancel") {
      if (!state->listening) {
        reply.send(channels::encodeErrorEnvelope("error", std::string("No active stream to cancel")));
        return;
      }
      state->listening = false;
      state->current->store(0);
      reply.send(answer(state->handler->onCancel(call.value().arguments)));
    } else {
      reply.send({});
    }
  });
}

}  // namespace plugin_sdk
