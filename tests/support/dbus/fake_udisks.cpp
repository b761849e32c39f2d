/*
 * Plays udisks2 for one block device from a thread of its own. The constructor connects, registers
 * the handler and claims the name before that thread starts; from then on the thread alone drives
 * the connection until the destructor has joined it. Each message goes through onMessage to
 * handle, which records a known call under the mutex and then replies. The chosen answers are
 * atomic, so a test may change them while the thread serves.
 */
#include "support/dbus/fake_udisks.h"

#include <fstream>

namespace dbus_test {

// The object path ends in the node's last part: "/dev/sdz1" gives ".../block_devices/sdz1". This
// reads node_, which must therefore stay declared before blockObject_.
FakeUdisks::FakeUdisks(const std::string& address, std::string node, std::string majorMinor,
                       std::filesystem::path mountPoint, std::filesystem::path mountInfo)
    : node_(std::move(node)),
      majorMinor_(std::move(majorMinor)),
      mountPoint_(std::move(mountPoint)),
      mountInfo_(std::move(mountInfo)),
      blockObject_("/org/freedesktop/UDisks2/block_devices/" + node_.substr(node_.find_last_of('/') + 1)) {
  // Each step runs only if the one before succeeded, so r keeps the first error and no thread
  // starts after a failure.
  int r = sd_bus_new(&bus_);
  if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
  if (r >= 0) r = sd_bus_start(bus_);
  // A fallback also receives calls for paths below the prefix, so one handler serves both the
  // manager and the block device.
  if (r >= 0) r = sd_bus_add_fallback(bus_, &slot_, "/org/freedesktop/UDisks2", &FakeUdisks::onMessage, this);
  if (r >= 0) r = sd_bus_request_name(bus_, "org.freedesktop.UDisks2", 0);
  if (r < 0) {
    failure_ = "cannot serve org.freedesktop.UDisks2: error " + std::to_string(-r);
    return;
  }
  thread_ = std::thread([this] { serve(); });
}

FakeUdisks::~FakeUdisks() {
  stopping_ = true;
  // The thread uses bus_ until serve returns, so the join must come before the slot and bus are
  // released.
  if (thread_.joinable()) thread_.join();
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

std::vector<std::string> FakeUdisks::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeUdisks::serve() {
  while (!stopping_) {
    int r = 0;
    do {
      r = sd_bus_process(bus_, nullptr);
    } while (r > 0);
    if (r < 0) return;
    // Waits at most 20 ms (20'000 µs), so an idle thread soon sees stopping_.
    sd_bus_wait(bus_, 20'000);
  }
}

int FakeUdisks::onMessage(sd_bus_message* message, void* self, sd_bus_error*) {
  return static_cast<FakeUdisks*>(self)->handle(message);
}

void FakeUdisks::writeMountInfo(bool mounted) {
  std::ofstream file(mountInfo_, std::ios::trunc);
  file << "22 1 0:21 / / rw,relatime - ext4 /dev/vda rw\n";
  if (mounted) file << "38 22 " << majorMinor_ << " / " << mountPoint_.string() << " rw,nosuid - vfat " << node_ << " rw\n";
}

int FakeUdisks::handle(sd_bus_message* message) {
  const std::string path = sd_bus_message_get_path(message);
  const auto record = [this](std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  };
  if (sd_bus_message_is_method_call(message, "org.freedesktop.UDisks2.Manager", "ResolveDevice") > 0) {
    const char* key = nullptr;
    const char* value = "";
    sd_bus_message_enter_container(message, 'a', "{sv}");
    sd_bus_message_enter_container(message, 'e', "sv");
    sd_bus_message_read(message, "s", &key);
    sd_bus_message_read(message, "v", "s", &value);
    record("ResolveDevice " + std::string(value));
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(message, &reply);
    sd_bus_message_open_container(reply, 'a', "o");
    // An unknown device gets an empty array, not an error.
    if (node_ == value) sd_bus_message_append(reply, "o", blockObject_.c_str());
    sd_bus_message_close_container(reply);
    sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return 1;
  }
  // Zero tells sd-bus that the message was not handled here.
  if (path != blockObject_) return 0;
  const auto answerError = [&](Answer answer) {
    switch (answer) {
      case Answer::notAuthorized:
        return sd_bus_reply_method_errorf(message, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "%s",
                                          "Not authorized to perform operation");
      case Answer::busy:
        return sd_bus_reply_method_errorf(message, "org.freedesktop.UDisks2.Error.DeviceBusy", "%s",
                                          "Error unmounting: target is busy");
      default:
        return sd_bus_reply_method_errorf(message, "org.freedesktop.UDisks2.Error.Failed", "%s", "It failed");
    }
  };
  if (sd_bus_message_is_method_call(message, "org.freedesktop.UDisks2.Filesystem", "Mount") > 0) {
    record("Mount");
    if (mountAnswer_ != Answer::normal) return answerError(mountAnswer_);
    std::error_code ignored;
    std::filesystem::create_directories(mountPoint_, ignored);
    // Written before the reply, so a caller that has its answer already finds the mount in the
    // file.
    writeMountInfo(true);
    return sd_bus_reply_method_return(message, "s", mountPoint_.c_str());
  }
  if (sd_bus_message_is_method_call(message, "org.freedesktop.UDisks2.Filesystem", "Unmount") > 0) {
    record("Unmount");
    if (unmountAnswer_ != Answer::normal) return answerError(unmountAnswer_);
    writeMountInfo(false);
    return sd_bus_reply_method_return(message, "");
  }
  return 0;
}

}  // namespace dbus_test
