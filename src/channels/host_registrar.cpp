/*
 * Gives a plug-in a table of C functions and connects them to the messenger and the scheduler. A
 * call turns the opaque handle into a shared HostState, which therefore lives at least as long as
 * the call. The Reply of an incoming message is stored under a token; the plug-in gets the bytes
 * and the token, and answers through hostSendReply, at once or later. On destruction the plug-in
 * first cleans up with the table still working; then the state is detached, the handlers are
 * removed and unanswered replies are dropped.
 */
#include "channels/host_registrar.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core/log.h"
#include "core/scheduler.h"

// The host's state behind the opaque handle of the C table.
struct MirelHost {
  std::shared_ptr<channels::detail::HostState> state;
};

namespace channels {

namespace detail {

struct HostState {
  HostState(BinaryMessenger m, std::string name) : messenger(std::move(m)), pluginName(std::move(name)) {}

  BinaryMessenger messenger;
  const std::string pluginName;

  std::mutex mutex;  // guards the fields below up to `timers`
  std::map<MirelReplyToken, Reply> replies;
  // Counts up and does not go back when a reply is taken out, so a second answer to the same
  // message finds nothing in `replies`.
  MirelReplyToken nextToken = 1;
  std::set<std::string> channels;  // the channels this plug-in installed handlers on
  MirelCallback onDestroyed = nullptr;
  void* onDestroyedData = nullptr;

  // Platform thread only.
  std::map<std::uint64_t, core::Timer> timers;
  std::uint64_t nextTimer = 1;

  MirelReplyToken keep(Reply reply) {
    std::lock_guard lock(mutex);
    const MirelReplyToken token = nextToken++;
    replies.emplace(token, std::move(reply));
    return token;
  }
};

}  // namespace detail

namespace {

using detail::HostState;

// Gives a user_data back through its release function exactly once.
struct Released {
  Released(void* d, MirelCallback r) : data(d), release(r) {}
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() {
    if (release != nullptr) release(data);
  }
  void* data;
  MirelCallback release;
};

// A plug-in's reply callback, called exactly once: with the answer, or empty when the
// message is dropped.
class CReply {
 public:
  CReply(MirelReplyHandler handler, void* data) : handler_(handler), data_(data) {}
  CReply(const CReply&) = delete;
  CReply& operator=(const CReply&) = delete;
  ~CReply() { call(nullptr, 0); }
  void call(const std::uint8_t* reply, std::size_t size) {
    // The handler is cleared before it is called, so the destructor that follows an answer does
    // nothing.
    if (auto handler = std::exchange(handler_, nullptr)) handler(data_, reply, size);
  }

 private:
  MirelReplyHandler handler_;
  void* data_;
};

Bytes copyBytes(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return {};
  return Bytes(data, data + size);
}

std::shared_ptr<HostState> stateOf(MirelHost* host) { return host != nullptr ? host->state : nullptr; }

// The C functions never let an exception out: the caller is C code.
template <class F>
void guarded(const std::shared_ptr<HostState>& state, const char* what, F f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    core::log(std::string("Plug-in ") + (state ? state->pluginName : "?") + ": " + what + " failed: " + e.what());
  } catch (...) {
    core::log(std::string("Plug-in ") + (state ? state->pluginName : "?") + ": " + what + " failed");
  }
}

void hostSend(MirelHost* host, const char* channel, const std::uint8_t* message, std::size_t size,
              MirelReplyHandler onReply, void* replyData) {
  auto state = stateOf(host);
  // Made first, so the callback is answered (empty) whatever happens below.
  auto reply = onReply != nullptr ? std::make_shared<CReply>(onReply, replyData) : nullptr;
  if (!state || channel == nullptr) return;
  guarded(state, "send", [&] {
    ReplyCallback callback;
    // The callback shares the CReply, so when its last copy is dropped uncalled, the destructor
    // gives the empty answer. The bytes belong to `answer` and are valid only until the plug-in's
    // handler returns.
    if (reply) callback = [reply](Bytes answer) { reply->call(answer.data(), answer.size()); };
    state->messenger.send(channel, copyBytes(message, size), std::move(callback));
  });
}

void hostSetMessageHandler(MirelHost* host, const char* channel, MirelMessageHandler handler, void* data,
                           MirelCallback release) {
  auto state = stateOf(host);
  // Created before the checks, so `data` is released even when the call is refused or only removes
  // a handler.
  auto released = std::make_shared<Released>(data, release);
  if (!state || channel == nullptr) return;
  guarded(state, "set_message_handler", [&] {
    const std::string name(channel);
    if (handler == nullptr) {
      {
        // The lock ends before the messenger is called: dropping the old handler can run the
        // plug-in's release function, which may call back into functions that take this mutex.
        std::lock_guard lock(state->mutex);
        state->channels.erase(name);
      }
      state->messenger.setMessageHandler(name, {});
      return;
    }
    {
      std::lock_guard lock(state->mutex);
      state->channels.insert(name);
    }
    // Weak, so that an installed handler does not keep the state alive after the registrar is
    // gone; a message that arrives then is dropped together with its Reply.
    std::weak_ptr<HostState> weak = state;
    state->messenger.setMessageHandler(name, [weak, handler, released](Bytes message, Reply reply) {
      auto current = weak.lock();
      if (!current) return;
      const MirelReplyToken token = current->keep(std::move(reply));
      current.reset();
      handler(released->data, message.data(), message.size(), token);
    });
  });
}

void hostSendReply(MirelHost* host, MirelReplyToken token, const std::uint8_t* data, std::size_t size) {
  auto state = stateOf(host);
  if (!state) return;
  guarded(state, "send_reply", [&] {
    Reply reply;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->replies.find(token);
      if (it == state->replies.end()) {
        core::log("Plug-in " + state->pluginName + " answered a message that is already answered or unknown");
        return;
      }
      // Taken out under the lock, so when two threads answer the same token only one gets the
      // Reply. Sending waits until the lock is released.
      reply = std::move(it->second);
      state->replies.erase(it);
    }
    reply.send(copyBytes(data, size));
  });
}

void hostPostTask(MirelHost* host, std::uint32_t delayMs, MirelCallback run, void* data, MirelCallback release) {
  auto state = stateOf(host);
  auto task = std::make_shared<Released>(data, release);
  if (!state || run == nullptr) return;
  guarded(state, "post_task", [&] {
    std::weak_ptr<HostState> weak = state;
    const core::Duration delay{delayMs};
    // `timers` has no lock and belongs to the platform thread, so the work goes through post
    // before it touches the map, whatever thread the plug-in called from.
    core::scheduler().post([weak, delay, run, task] {
      auto current = weak.lock();
      if (!current) return;
      const std::uint64_t id = current->nextTimer++;
      current->timers.emplace(id, core::scheduler().schedule(delay, [weak, id, run, task] {
        if (auto owner = weak.lock()) {
          auto it = owner->timers.find(id);
          if (it == owner->timers.end()) return;
          // The entry is removed before `run` is called, so a task that has begun to run is no
          // longer in `timers`.
          it->second.release();
          owner->timers.erase(it);
        }
        run(task->data);
      }));
    });
  });
}

void hostLog(MirelHost* host, const char* line) {
  // The state only serves to name the plug-in if logging fails; a line that comes with a null host
  // is still logged.
  auto state = stateOf(host);
  if (line == nullptr) return;
  guarded(state, "log", [&] { core::log(line); });
}

void hostSetDestructionHandler(MirelHost* host, MirelCallback onDestroyed, void* data) {
  auto state = stateOf(host);
  if (!state) return;
  std::lock_guard lock(state->mutex);
  state->onDestroyed = onDestroyed;
  state->onDestroyedData = data;
}

// Filled by position, so the order must match the fields of MirelPluginApi. It has static storage,
// so the pointer handed out in registrar_ does not depend on the life of a HostRegistrar.
constexpr MirelPluginApi kApi = {
    MIREL_PLUGIN_API_VERSION,
    sizeof(MirelPluginApi),
    hostSend,
    hostSetMessageHandler,
    hostSendReply,
    hostPostTask,
    hostLog,
    hostSetDestructionHandler,
};

}  // namespace

HostRegistrar::HostRegistrar(BinaryMessenger pluginMessenger, std::string pluginName)
    : host_(std::make_unique<MirelHost>()) {
  host_->state = std::make_shared<HostState>(std::move(pluginMessenger), std::move(pluginName));
  registrar_.api = &kApi;
  registrar_.host = host_.get();
}

HostRegistrar::~HostRegistrar() {
  auto state = host_->state;
  MirelCallback onDestroyed = nullptr;
  void* data = nullptr;
  {
    // The handler is taken out under the lock and called without it, because it may use table
    // functions that lock the same mutex.
    std::lock_guard lock(state->mutex);
    onDestroyed = std::exchange(state->onDestroyed, nullptr);
    data = state->onDestroyedData;
  }
  // The table still works while the plug-in tears itself down.
  if (onDestroyed != nullptr) guarded(state, "destruction handler", [&] { onDestroyed(data); });

  // From here stateOf gives null for this handle: a send is answered empty, and user data passed
  // for a handler or a task is released at once.
  host_->state.reset();
  std::set<std::string> channels;
  std::map<MirelReplyToken, Reply> replies;
  {
    std::lock_guard lock(state->mutex);
    channels = std::move(state->channels);
    replies = std::move(state->replies);
  }
  // Works on the moved-out set without the lock, since removing a handler can run a release
  // function of the plug-in.
  for (const auto& channel : channels) state->messenger.setMessageHandler(channel, {});
  // The map is not locked, so the registrar has to be destroyed on the platform thread.
  state->timers.clear();
  // `replies` go away here, answering empty; `state` goes when the last task lets go.
}

}  // namespace channels
