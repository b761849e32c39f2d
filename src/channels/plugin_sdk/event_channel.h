#pragma once

// A plug-in's event channel: the listen/cancel protocol on the plug-in's side.
//
// The application calls "listen" and "cancel" as methods on the channel's own name.
// - listen: when a listening is active, the handler's onCancel runs first; then
//   onListen gets a new sink. Answered with success, or with the error onListen
//   returns.
// - cancel: when a listening is active, onCancel runs and its result answers the
//   call; without one the answer is the error "error" / "No active stream to cancel"
//   and the handler is not called.
// - any other method: not implemented.
// Each event is a success or error envelope sent on the channel's name; the end of
// the stream is an empty message.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channels/codec/method_codec.h"
#include "channels/plugin_sdk/plugin_registrar.h"

namespace plugin_sdk {

// Where a listening's events go. Any thread. A sink goes quiet when its listening
// ends (the application cancels or listens again), after endOfStream(), and when
// destroyed; events sent to a quiet sink are dropped.
class EventSink {
 public:
  EventSink(BinaryMessenger messenger, std::string channel, std::shared_ptr<const std::atomic<std::uint64_t>> current,
            std::uint64_t listening)
      : messenger_(messenger), channel_(std::move(channel)), current_(std::move(current)), listening_(listening) {}
  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  void success(const Value& event);
  void error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const Value& details = Value());
  // Ends the stream for the application's listeners.
  void endOfStream();

  // True while events sent here reach the application.
  bool active() const;

 private:
  void send(const Bytes& message);

  BinaryMessenger messenger_;
  std::string channel_;
  std::shared_ptr<const std::atomic<std::uint64_t>> current_;
  std::uint64_t listening_;
  std::atomic<bool> ended_{false};
};

// The error a stream handler answers listen or cancel with.
struct StreamHandlerError {
  std::string code;
  std::optional<std::string> message;
  Value details;
};

// Starts and stops a channel's events. Both calls run on the platform thread.
class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // `arguments` are the listen call's arguments (null when none). Return an error to
  // refuse the listening.
  virtual std::optional<StreamHandlerError> onListen(const Value& arguments, std::unique_ptr<EventSink> events) = 0;
  // `arguments` are the cancel call's (null when a new listen ends the old listening).
  virtual std::optional<StreamHandlerError> onCancel(const Value& arguments) = 0;
};

// A StreamHandler made of two functions.
class StreamHandlerFunctions final : public StreamHandler {
 public:
  using OnListen = std::function<std::optional<StreamHandlerError>(const Value&, std::unique_ptr<EventSink>)>;
  using OnCancel = std::function<std::optional<StreamHandlerError>(const Value&)>;
  StreamHandlerFunctions(OnListen onListen, OnCancel onCancel)
      : onListen_(std::move(onListen)), onCancel_(std::move(onCancel)) {}
  std::optional<StreamHandlerError> onListen(const Value& arguments, std::unique_ptr<EventSink> events) override {
    return onListen_ ? onListen_(arguments, std::move(events)) : std::nullopt;
  }
  std::optional<StreamHandlerError> onCancel(const Value& arguments) override {
    return onCancel_ ? onCancel_(arguments) : std::nullopt;
  }

 private:
  OnListen onListen_;
  OnCancel onCancel_;
};

class EventChannel {
 public:
  EventChannel(BinaryMessenger messenger, std::string name);

  const std::string& name() const { return name_; }

  // Installs `handler` for the channel (platform thread); the messenger keeps it
  // until it is replaced or the registrar is destroyed, so the EventChannel object
  // itself may go away. nullptr removes it.
  void setStreamHandler(std::shared_ptr<StreamHandler> handler) const;

 private:
  BinaryMessenger messenger_;
  std::string name_;
};

}  // namespace plugin_sdk
