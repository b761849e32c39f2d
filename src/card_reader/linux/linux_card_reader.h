#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "card_reader/card_reader.h"
#include "card_reader/linux/udisks_client.h"

namespace card_reader {

// Where the Linux reader looks; tests give a tree of their own.
struct LinuxReaderPaths {
  std::filesystem::path sysRoot = "/sys";
  std::filesystem::path mountInfo = "/proc/self/mountinfo";
};

// The sound card of an ALSA sequencer client, or none.
using CardOfClient = std::function<std::optional<int>(int client)>;

// The ALSA sequencer's own answer (snd_seq_get_any_client_info).
std::optional<int> alsaCardOfClient(int client);

// The card reader on Linux. The device's MIDI port names its ALSA sequencer client, the
// client its sound card, sysfs the card's USB device and the disks below that device (so
// the card is found by where it is plugged in, never by a name); mountinfo says where
// the disk's file system is mounted, whoever mounted it; udisks2 mounts and unmounts it
// as the desktop does, and when udisks2 is not there, unmount(2) is tried, which works
// for whoever may unmount it (root). Copies go through a temporary name, fsync, rename
// (without replacing unless asked) and an fsync of the folder.
class LinuxCardReader final : public CardReader {
 public:
  LinuxCardReader(LinuxReaderPaths paths = {}, CardOfClient cardOfClient = alsaCardOfClient);

  CardLook look(const std::string& midiPortName) override;
  std::optional<std::string> untraceable(const std::string& midiPortName) override;
  MountResult mount(const CardDisk& disk) override;
  UnmountResult unmount(const CardDisk& disk, const std::string& mountPoint) override;
  Listing list(const std::string& mountPoint, const std::string& folder) override;
  CopyResult copy(const CopyRequest& request, core::JobControl& control) override;
  bool removeLeftovers(const std::string& mountPoint, const std::string& folder) override;

 private:
  bool stillMounted(const std::string& node, const std::string& mountPoint) const;

  LinuxReaderPaths paths_;
  CardOfClient cardOfClient_;
  UdisksClient udisks_;
};

}  // namespace card_reader
