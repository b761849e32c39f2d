#pragma once

#include <string>

#include "card_reader/card_reader.h"

struct sd_bus;

namespace card_reader {

// udisks2, the desktop's disk service, on the system bus (DBUS_SYSTEM_BUS_ADDRESS when
// set): mounting and unmounting a block device by its node, as the desktop's file
// manager does. Every answer is checked before it is used. Blocking calls (the mount
// waits up to a minute, for a password the desktop may ask); one thread at a time.
class UdisksClient {
 public:
  UdisksClient() = default;
  ~UdisksClient();
  UdisksClient(const UdisksClient&) = delete;
  UdisksClient& operator=(const UdisksClient&) = delete;

  MountResult mount(const std::string& node);
  // noService in `detail`'s stead: see serviceMissing.
  UnmountResult unmount(const std::string& node);
  // After a call: whether it failed because there is no disk service at all.
  bool serviceMissing() const { return serviceMissing_; }

 private:
  struct Call;
  sd_bus* bus();
  Call call(const std::string& object, const char* interface, const char* method, std::uint64_t timeoutUsec);
  Call objectOf(const std::string& node, std::string& object);

  sd_bus* bus_ = nullptr;
  bool serviceMissing_ = false;
};

}  // namespace card_reader
