/*
 * Asks udisks2 over the system D-Bus to mount and unmount a block device. Both operations run the
 * same way: get the bus, resolve the device node to a udisks2 object, call the method on that
 * object, and sort the error names into outcomes the caller can act on. The connection is opened
 * on first use and shared by later calls, while each reply and error is owned by a Call that frees
 * them. Both operations also record whether the service itself was missing, starting afresh each
 * time.
 */
#include "card_reader/linux/udisks_client.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <string_view>

namespace card_reader {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManager = "/org/freedesktop/UDisks2/Manager";
constexpr std::uint64_t kQuickUsec = 10'000'000;   // 10 s: an answer of the service itself
// Applies to the Mount call alone; resolving and unmounting use the shorter limit above.
constexpr std::uint64_t kMountUsec = 60'000'000;   // the desktop may ask for a password
constexpr std::size_t kMaxText = 1024;

// Copies at most kMaxText bytes, so the result outlives the message it came from; a null pointer
// gives an empty string.
std::string bounded(const char* text) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, kMaxText));
}

bool nameIs(const sd_bus_error& error, std::string_view name) { return error.name != nullptr && name == error.name; }
bool nameStarts(const sd_bus_error& error, std::string_view prefix) {
  return error.name != nullptr && std::string_view(error.name).starts_with(prefix);
}

}  // namespace

struct UdisksClient::Call {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int status = 0;
  Call() = default;
  // Reply and error are taken over by plain copy, so the source must be reset, or both destructors
  // would free the same memory.
  Call(Call&& other) noexcept : reply(other.reply), error(other.error), status(other.status) {
    other.reply = nullptr;
    other.error = SD_BUS_ERROR_NULL;
  }
  Call& operator=(Call&&) = delete;
  ~Call() {
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  bool ok() const { return status >= 0; }
  // Prefers the text sent with the D-Bus error. Without one, a negative status is a negated errno
  // value, so -ETIMEDOUT becomes the system's timeout text.
  std::string detail() const {
    if (error.message != nullptr) return bounded(error.message);
    return status < 0 ? std::strerror(-status) : std::string();
  }
  // Both errors mean that nobody answers under the service's name, as opposed to a service that
  // answered and refused.
  bool noService() const {
    return nameIs(error, SD_BUS_ERROR_SERVICE_UNKNOWN) || nameIs(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
  }
};

UdisksClient::~UdisksClient() { sd_bus_flush_close_unref(bus_); }

// A failed open is not remembered, so the next call tries again. mount() and unmount() check for
// null before they build a message.
sd_bus* UdisksClient::bus() {
  if (bus_ == nullptr && sd_bus_open_system(&bus_) < 0) bus_ = nullptr;
  return bus_;
}

// Each step runs only if the one before succeeded, so `status` keeps the first failure. The
// request is released on every path; unref accepts null when it was never created.
UdisksClient::Call UdisksClient::call(const std::string& object, const char* interface, const char* method,
                                      std::uint64_t timeoutUsec) {
  Call result;
  sd_bus_message* message = nullptr;
  result.status = sd_bus_message_new_method_call(bus(), &message, kService, object.c_str(), interface, method);
  // The methods called through here take one dictionary of options; a count of 0 sends it empty.
  if (result.status >= 0) result.status = sd_bus_message_append(message, "a{sv}", 0);
  if (result.status >= 0) result.status = sd_bus_call(bus(), message, timeoutUsec, &result.error, &result.reply);
  sd_bus_message_unref(message);
  return result;
}

// The udisks2 object of the block device `node`, through Manager.ResolveDevice.
UdisksClient::Call UdisksClient::objectOf(const std::string& node, std::string& object) {
  Call result;
  sd_bus_message* message = nullptr;
  result.status = sd_bus_message_new_method_call(bus(), &message, kService, kManager,
                                                 "org.freedesktop.UDisks2.Manager", "ResolveDevice");
  // ResolveDevice takes two dictionaries: what to look for, here one entry with the device path,
  // and then the options, which are empty.
  if (result.status >= 0) result.status = sd_bus_message_append(message, "a{sv}", 1, "path", "s", node.c_str());
  if (result.status >= 0) result.status = sd_bus_message_append(message, "a{sv}", 0);
  if (result.status >= 0) result.status = sd_bus_call(bus(), message, kQuickUsec, &result.error, &result.reply);
  sd_bus_message_unref(message);
  if (!result.ok()) return result;
  // The reply is an array of object paths, of which the first is used. An empty array leaves
  // `object` empty although the call succeeded, so callers test both.
  result.status = sd_bus_message_enter_container(result.reply, 'a', "o");
  const char* path = nullptr;
  if (result.status >= 0 && sd_bus_message_read(result.reply, "o", &path) > 0 && path != nullptr) {
    object = bounded(path);
  }
  return result;
}

MountResult UdisksClient::mount(const std::string& node) {
  serviceMissing_ = false;
  if (bus() == nullptr) {
    serviceMissing_ = true;
    return {MountOutcome::noService, {}, "no system bus"};
  }
  std::string object;
  const Call resolved = objectOf(node, object);
  if (!resolved.ok()) {
    serviceMissing_ = resolved.noService();
    return {serviceMissing_ ? MountOutcome::noService : MountOutcome::failed, {}, resolved.detail()};
  }
  // A disk just plugged in may not be known to udisks2 yet, so this is reported as not ready and
  // not as a failure.
  if (object.empty()) return {MountOutcome::notReady, {}, "udisks2 does not know " + node + " yet"};
  const Call mounted = call(object, "org.freedesktop.UDisks2.Filesystem", "Mount", kMountUsec);
  if (!mounted.ok()) {
    if (mounted.noService()) {
      serviceMissing_ = true;
      return {MountOutcome::noService, {}, mounted.detail()};
    }
    // Mounted meanwhile (by the desktop), or no file system found on it yet: look again.
    if (nameIs(mounted.error, "org.freedesktop.UDisks2.Error.AlreadyMounted") ||
        nameIs(mounted.error, SD_BUS_ERROR_UNKNOWN_INTERFACE) || nameIs(mounted.error, SD_BUS_ERROR_UNKNOWN_METHOD) ||
        nameIs(mounted.error, SD_BUS_ERROR_UNKNOWN_OBJECT)) {
      return {MountOutcome::notReady, {}, mounted.detail()};
    }
    // Matching by prefix also covers the longer names, such as NotAuthorizedDismissed, which is
    // sent when the password dialog is closed.
    if (nameStarts(mounted.error, "org.freedesktop.UDisks2.Error.NotAuthorized")) {
      return {MountOutcome::notAuthorized, {}, mounted.detail()};
    }
    return {MountOutcome::failed, {}, mounted.detail()};
  }
  const char* point = nullptr;
  // `point` refers to memory inside the reply, so it is copied while `mounted` is alive. Only an
  // absolute path is accepted as a mount point.
  if (sd_bus_message_read(mounted.reply, "s", &point) < 0 || point == nullptr || *point != '/') {
    return {MountOutcome::notReady, {}, "udisks2 gave no mount point"};
  }
  return {MountOutcome::mounted, bounded(point), {}};
}

UnmountResult UdisksClient::unmount(const std::string& node) {
  serviceMissing_ = false;
  if (bus() == nullptr) {
    serviceMissing_ = true;
    return {UnmountOutcome::refused, "no system bus"};
  }
  std::string object;
  const Call resolved = objectOf(node, object);
  if (!resolved.ok() || object.empty()) {
    serviceMissing_ = resolved.noService();
    return {UnmountOutcome::refused, resolved.ok() ? "udisks2 does not know " + node : resolved.detail()};
  }
  const Call unmounted = call(object, "org.freedesktop.UDisks2.Filesystem", "Unmount", kQuickUsec);
  // A disk that was not mounted already is in the state asked for, so this counts as unmounted.
  if (unmounted.ok() || nameIs(unmounted.error, "org.freedesktop.UDisks2.Error.NotMounted")) {
    return {UnmountOutcome::unmounted, {}};
  }
  serviceMissing_ = unmounted.noService();
  // Besides the specific error name, the word "busy" in the message also counts, for failures
  // reported under a more general name. LinuxCardReader::unmount() tries the system call only
  // after a refusal, so this choice decides whether it does.
  if (nameIs(unmounted.error, "org.freedesktop.UDisks2.Error.DeviceBusy") ||
      unmounted.detail().find("busy") != std::string::npos) {
    return {UnmountOutcome::busy, unmounted.detail()};
  }
  return {UnmountOutcome::refused, unmounted.detail()};
}

}  // namespace card_reader
