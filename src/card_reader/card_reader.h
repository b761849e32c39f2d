#pragma once

// The device's SD card as a disk of this computer, while the device is in file transfer
// mode (it is then a USB card reader as well as MIDI ports): finding the disk that
// belongs to the same USB device as the device's MIDI ports, mounting and unmounting it,
// and putting a file into a folder of it so that no half-written file is ever left
// under its own name.
//
// One narrow interface, the platform's code behind it (linux/), a fake always built.
// Every call blocks (sysfs, the disk service, the card's own writes): they are made on a
// worker's thread (core/worker.h), one at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/worker.h"

namespace card_reader {

// The card as a disk of this computer.
struct CardDisk {
  std::string node;   // the device node of its file system ("/dev/sdb1", or "/dev/sdb" without partitions)
  std::string model;  // what the disk calls itself ("Linux File-Stor Gadget"), for messages
  std::optional<std::string> mountPoint;  // where it is mounted now, by whoever mounted it
  friend bool operator==(const CardDisk&, const CardDisk&) = default;
};

// What a look for the card found.
enum class LookResult {
  unknownDevice,  // the MIDI port does not say which USB device it is on (its name has no sequencer client)
  noDevice,       // no USB device of this computer has that port (unplugged)
  noDisk,         // the device shows no disk (not, or not yet, in file transfer mode)
  noMedium,       // its disk holds no card yet
  found,
};

struct CardLook {
  LookResult result = LookResult::noDevice;
  std::optional<CardDisk> disk;  // when found
  std::string detail;            // for the log: what was looked at
};

enum class MountOutcome {
  mounted,
  notReady,       // the disk service does not know the disk (yet): look again a little later
  noService,      // no disk service (udisks2) on this computer's system bus
  notAuthorized,  // the disk service would not let this user mount it
  failed,
};

struct MountResult {
  MountOutcome outcome = MountOutcome::failed;
  std::string mountPoint;  // when mounted
  std::string detail;      // the disk service's own words
};

enum class UnmountOutcome { unmounted, busy, refused };

struct UnmountResult {
  UnmountOutcome outcome = UnmountOutcome::refused;
  std::string detail;
};

// A file to put on the card: `source` (on this computer) into `folder` (relative to the
// mount point, such as "SOUND_PAD/PAD2", its parts matched without regard to case and
// made when missing) under `name` (FAT-safe, fat_name.h).
struct CopyRequest {
  std::filesystem::path source;
  std::string mountPoint;
  std::string folder;
  std::string name;
  bool replace = false;  // replace a file of that name; otherwise refuse
};

enum class CopyOutcome {
  copied,
  exists,      // a file of that name is there (and replace was not asked)
  noSpace,     // the card is full
  failed,      // a read or write failed
  deviceGone,  // the card went away during the copy
  cancelled,   // before the file got its name
};

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::failed;
  std::string detail;
  std::string existingName;  // exists: the name as the card has it
  bool replaced = false;     // copied over a file of that name
  std::string name;          // copied: the file's name on the card (a replaced file's own)
  // A temporary file that could not be removed (the card went away): relative to the
  // mount point. It is hidden and no .wav, so the device does not list it; the next
  // copy into that folder removes it.
  std::optional<std::string> leftover;
};

// The names in a folder of the card, as stored; none when it cannot be read (an absent
// folder is an empty list).
struct Listing {
  std::optional<std::vector<std::string>> names;
  std::string detail;
};

class CardReader {
 public:
  virtual ~CardReader() = default;

  // The card of the USB device that carries the MIDI port `midiPortName` (as the MIDI
  // plug-in names it), and whether and where it is mounted.
  virtual CardLook look(const std::string& midiPortName) = 0;
  // Why no look could ever find the card of the device behind `midiPortName` (its name
  // ties it to no USB device, as a MIDI bridge's ports); none when a look may. Asked
  // before the device is switched to file transfer mode, so that it is not switched for
  // nothing.
  virtual std::optional<std::string> untraceable(const std::string& midiPortName) = 0;
  // Mounts the card through the computer's disk service, as the desktop would.
  virtual MountResult mount(const CardDisk& disk) = 0;
  // Unmounts it from `mountPoint`, through the disk service or else as whoever mounted it.
  virtual UnmountResult unmount(const CardDisk& disk, const std::string& mountPoint) = 0;
  // The names in `folder` of the mounted card (matched without regard to case).
  virtual Listing list(const std::string& mountPoint, const std::string& folder) = 0;
  // Writes `request.source` to a temporary name in the folder, syncs it, gives it its
  // name and syncs the folder; on any failure the temporary file is removed (or named
  // in `leftover` when it cannot be). Leftovers of earlier copies in that folder are
  // removed first. Reports the share copied to `control`; a cancel before the rename
  // leaves the card as it was.
  virtual CopyResult copy(const CopyRequest& request, core::JobControl& control) = 0;
  // Removes what copies into `folder` left behind (isCopyLeftover); false when the
  // folder cannot be read or a leftover stays.
  virtual bool removeLeftovers(const std::string& mountPoint, const std::string& folder) = 0;
};

// This computer's card reader: Linux's sysfs, /proc/self/mountinfo and udisks2 on the
// system bus. Elsewhere, a reader that finds no card (it says why).
std::unique_ptr<CardReader> systemCardReader();

// The temporary files copy() writes and removes: ".mirel-" … ".part".
bool isCopyLeftover(std::string_view name);

}  // namespace card_reader
