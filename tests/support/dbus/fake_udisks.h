#pragma once

// A udisks2 of the test's own on a private bus (private_system_bus.h): it knows one
// block device, mounts it by writing a line for it into a mountinfo file of the test's
// (the one the card reader under test reads) and answers as udisks2 does, or with the
// errors the test chooses.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

namespace dbus_test {

class FakeUdisks {
 public:
  enum class Answer { normal, notAuthorized, busy, failed };

  // Serves org.freedesktop.UDisks2 on the bus at `address` for the block device `node`
  // ("/dev/sdz1", device number `majorMinor`), mounting it at `mountPoint` (made when
  // mounted) and recording it in `mountInfo`.
  FakeUdisks(const std::string& address, std::string node, std::string majorMinor, std::filesystem::path mountPoint,
             std::filesystem::path mountInfo);
  ~FakeUdisks();
  FakeUdisks(const FakeUdisks&) = delete;
  FakeUdisks& operator=(const FakeUdisks&) = delete;

  const std::string& failure() const { return failure_; }
  void setMountAnswer(Answer answer) { mountAnswer_ = answer; }
  void setUnmountAnswer(Answer answer) { unmountAnswer_ = answer; }
  // "ResolveDevice /dev/sdz1", "Mount", "Unmount", in order.
  std::vector<std::string> calls() const;

 private:
  void serve();
  static int onMessage(sd_bus_message* message, void* self, sd_bus_error* error);
  int handle(sd_bus_message* message);
  void writeMountInfo(bool mounted);

  const std::string node_;
  const std::string majorMinor_;
  const std::filesystem::path mountPoint_;
  const std::filesystem::path mountInfo_;
  std::string blockObject_;
  std::atomic<Answer> mountAnswer_{Answer::normal};
  std::atomic<Answer> unmountAnswer_{Answer::normal};
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  std::string failure_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::thread thread_;
};

}  // namespace dbus_test
