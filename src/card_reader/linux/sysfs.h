#pragma once

// What Linux tells of the device's USB device and its disk: small readers over sysfs and
// /proc/self/mountinfo, each bounded against whatever those files hold. The roots are
// parameters, so tests lay out a tree of their own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace card_reader::linux_sysfs {

// The ALSA sequencer client of a MIDI port as the MIDI plug-in names it: RtMidi's
// "Mirel:Mirel MIDI 3 20:2" (client 20), a2jmidid's "a2j:Mirel [20] (capture): …".
// None when the name does not say (a JACK port of another kind, PipeWire's bridge).
std::optional<int> sequencerClientOf(std::string_view portName);

// The USB device (its sysfs folder, links resolved) that sound card `card` belongs to:
// the nearest folder above the card's device that has an idVendor file. None when the
// card is not there or is no USB device's.
std::optional<std::filesystem::path> usbDeviceOfCard(const std::filesystem::path& sysRoot, int card);

// A block device under a USB device.
struct BlockDevice {
  std::string name;          // "sdb", "sdb1"
  std::string majorMinor;    // "8:17", from its dev file
  std::uint64_t sectors = 0; // 0: no medium
  bool partition = false;
};

// The disks (and their partitions, after each disk) whose sysfs folders lie below
// `usbDevice`, in the order of their names.
std::vector<BlockDevice> blockDevicesUnder(const std::filesystem::path& sysRoot, const std::filesystem::path& usbDevice);

// The disk's vendor and model as the kernel read them ("Linux File-Stor Gadget").
std::string diskModel(const std::filesystem::path& sysRoot, const std::string& disk);

// Where the file system with device number `majorMinor` is mounted, per mountinfo
// text (its fifth field, with \040-style escapes undone). The first mount; none when
// it is not mounted.
std::optional<std::string> mountPointOf(std::string_view mountInfo, std::string_view majorMinor);

// A small text file (sysfs, proc), at most `limit` bytes; none when it cannot be read.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit = 4096);

}  // namespace card_reader::linux_sysfs
