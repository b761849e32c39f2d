/*
 * Puts C++ objects over the host's C function table. Callables cross the border as heap copies
 * behind a void pointer, with a captureless lambda that unpacks and runs them, and exceptions stop
 * before they reach C code. forHandle() finds or makes the wrapper of a handle in a table guarded
 * by a mutex, and the host's destruction callback takes it out again. A reply token is answered by
 * send() or by the destructor of the MessageReply that holds it, whichever comes first.
 */
#include "channels/plugin_sdk/plugin_registrar.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>

namespace plugin_sdk {

namespace {

// Wraps a C++ callable as the user_data of a C callback. The host gives it back
// exactly once, through release().
template <class F>
struct Boxed {
  // Ownership passes to the host as a plain pointer. unbox() only borrows it, so a callback can
  // run many times before release() deletes it; all three must be used with the same F.
  static void* box(F f) { return std::make_unique<F>(std::move(f)).release(); }
  static F& unbox(void* data) { return *static_cast<F*>(data); }
  static void release(void* data) { std::unique_ptr<F> owned(static_cast<F*>(data)); }
};

void logThrough(const MirelPluginRegistrar* registrar, const std::string& line) {
  if (registrar != nullptr) registrar->api->log(registrar->host, line.c_str());
}

// Nothing may propagate into the host's C code.
template <class F>
void shielded(const MirelPluginRegistrar* registrar, const char* what, F f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    // Building the line can throw too, for lack of memory, and an exception leaving this noexcept
    // function would end the process.
    try {
      logThrough(registrar, std::string(what) + " failed: " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      logThrough(registrar, std::string(what) + " failed");
    } catch (...) {
    }
  }
}

std::mutex& tableMutex() {
  static std::mutex mutex;
  return mutex;
}
// Callers hold tableMutex() while they use the map. Both are function-local statics, made on first
// use.
std::map<MirelPluginRegistrarRef, std::unique_ptr<PluginRegistrar>>& table() {
  static std::map<MirelPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars;
  return registrars;
}

}  // namespace

MessageReply& MessageReply::operator=(MessageReply&& other) noexcept {
  if (this != &other) {
    // A reply still waiting in this object is answered empty before its token is overwritten;
    // otherwise nobody could answer it any more.
    if (registrar_ != nullptr) registrar_->api->send_reply(registrar_->host, token_, nullptr, 0);
    registrar_ = std::exchange(other.registrar_, nullptr);
    token_ = other.token_;
  }
  return *this;
}

MessageReply::~MessageReply() {
  if (registrar_ != nullptr) registrar_->api->send_reply(registrar_->host, token_, nullptr, 0);
}

void MessageReply::send(const Bytes& reply) {
  // Clearing the registrar before sending makes a second send(), and the destructor, do nothing.
  if (auto* registrar = std::exchange(registrar_, nullptr))
    registrar->api->send_reply(registrar->host, token_, reply.data(), reply.size());
}

void BinaryMessenger::send(const std::string& channel, const Bytes& message) const {
  registrar_->api->send(registrar_->host, channel.c_str(), message.data(), message.size(), nullptr, nullptr);
}

void BinaryMessenger::send(const std::string& channel, const Bytes& message,
                           std::function<void(const Bytes&)> onReply) const {
  using Callback = std::function<void(const Bytes&)>;
  // An empty function must not be boxed: calling it would throw, so the message goes out without a
  // reply handler.
  if (!onReply) {
    send(channel, message);
    return;
  }
  // The host calls the reply handler exactly once, which also frees the callback.
  MirelReplyHandler handler = [](void* data, const std::uint8_t* reply, std::size_t size) {
    std::unique_ptr<Callback> callback(static_cast<Callback*>(data));
    // The box holds the callback alone, with no registrar to log through, so its exceptions end
    // here silently.
    try {
      (*callback)(reply != nullptr ? Bytes(reply, reply + size) : Bytes());
    } catch (...) {
    }
  };
  registrar_->api->send(registrar_->host, channel.c_str(), message.data(), message.size(), handler,
                        Boxed<Callback>::box(std::move(onReply)));
}

void BinaryMessenger::setMessageHandler(const std::string& channel, MessageHandler handler) const {
  if (!handler) {
    registrar_->api->set_message_handler(registrar_->host, channel.c_str(), nullptr, nullptr, nullptr);
    return;
  }
  // A C function pointer cannot carry captures, so all that the trampoline needs travels in this
  // box.
  struct Entry {
    const MirelPluginRegistrar* registrar;
    MessageHandler handler;
  };
  MirelMessageHandler trampoline = [](void* data, const std::uint8_t* message, std::size_t size,
                                      MirelReplyToken token) {
    Entry& entry = Boxed<Entry>::unbox(data);
    MessageReply reply(entry.registrar, token);
    shielded(entry.registrar, "Message handler", [&] {
      entry.handler(message != nullptr ? Bytes(message, message + size) : Bytes(), std::move(reply));
    });
    // An exception before the handler took the reply leaves it here: answered empty.
  };
  registrar_->api->set_message_handler(registrar_->host, channel.c_str(), trampoline,
                                       Boxed<Entry>::box(Entry{registrar_, std::move(handler)}),
                                       Boxed<Entry>::release);
}

PluginRegistrar* PluginRegistrar::forHandle(MirelPluginRegistrarRef ref) {
  // The null tests come first because the later ones read through the pointers. A table smaller
  // than the one compiled in would lack functions called here; a larger one of the same version is
  // accepted.
  if (ref == nullptr || ref->api == nullptr || ref->api->version != MIREL_PLUGIN_API_VERSION ||
      ref->api->size < sizeof(MirelPluginApi)) {
    return nullptr;
  }
  std::lock_guard lock(tableMutex());
  auto& registrars = table();
  auto it = registrars.find(ref);
  if (it != registrars.end()) return it->second.get();
  // make_unique cannot reach the private constructor.
  std::unique_ptr<PluginRegistrar> registrar(new PluginRegistrar(ref));
  PluginRegistrar* result = registrar.get();
  registrars.emplace(ref, std::move(registrar));
  // Runs once for each wrapper, since a known handle has returned above. The handle itself is the
  // user data, which onHostDestroyed() uses as the key.
  ref->api->set_destruction_handler(ref->host, &PluginRegistrar::onHostDestroyed, ref);
  return result;
}

void PluginRegistrar::onHostDestroyed(void* ref) {
  std::unique_ptr<PluginRegistrar> registrar;
  {
    std::lock_guard lock(tableMutex());
    auto& registrars = table();
    auto it = registrars.find(static_cast<MirelPluginRegistrarRef>(ref));
    if (it == registrars.end()) return;
    registrar = std::move(it->second);
    registrars.erase(it);
  }
  // Destroyed outside the lock: plug-in destructors may use the SDK.
}

// A vector promises no order when it destroys its elements, hence the explicit loop.
PluginRegistrar::~PluginRegistrar() {
  // Last added, first destroyed.
  while (!plugins_.empty()) plugins_.pop_back();
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

void PluginRegistrar::postTask(std::chrono::milliseconds delay, std::function<void()> task) const {
  struct Entry {
    const MirelPluginRegistrar* registrar;
    std::function<void()> task;
  };
  // The host takes an unsigned 32-bit count: a delay of -5 ms becomes 0, and one beyond 0xFFFFFFFF
  // ms is cut to that.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, 0xFFFFFFFF);
  MirelCallback run = [](void* data) {
    Entry& entry = Boxed<Entry>::unbox(data);
    shielded(entry.registrar, "Task", [&] { entry.task(); });
  };
  registrar_->api->post_task(registrar_->host, static_cast<std::uint32_t>(ms), run,
                             Boxed<Entry>::box(Entry{registrar_, std::move(task)}), Boxed<Entry>::release);
}

// The copy adds the terminating zero that a string_view may lack and the C function needs.
void PluginRegistrar::log(std::string_view line) const { logThrough(registrar_, std::string(line)); }

}  // namespace plugin_sdk
