#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card_reader/card_reader.h"

namespace card_reader {

// A card reader for tests: one card, in memory, whose behaviour the test sets. By
// default the card is there and unmounted, the disk service mounts it at
// "/media/user/MIRELCARD" and unmounts it, and it has 1 GB free. Every call is counted,
// and the card's folders can be read back. Same thread rules as any reader; the tests
// run it on the loop (core::InlineWorker).
class FakeCardReader final : public CardReader {
 public:
  struct File {
    std::string name;
    std::uint64_t bytes = 0;
    friend bool operator==(const File&, const File&) = default;
  };

  CardLook look(const std::string& midiPortName) override;
  std::optional<std::string> untraceable(const std::string& midiPortName) override;
  MountResult mount(const CardDisk& disk) override;
  UnmountResult unmount(const CardDisk& disk, const std::string& mountPoint) override;
  Listing list(const std::string& mountPoint, const std::string& folder) override;
  CopyResult copy(const CopyRequest& request, core::JobControl& control) override;
  bool removeLeftovers(const std::string& mountPoint, const std::string& folder) override;

  // The files of a folder ("SOUND_PAD/PAD2", any case), as stored.
  std::vector<File> files(const std::string& folder) const;
  void addFile(const std::string& folder, File file);

  // --- what the test sets -------------------------------------------------------------
  // Whether the device is on this computer, shows its disk and has a card in it; asked
  // at every look (a test ties them to the simulated device's file transfer mode).
  std::function<bool()> deviceThere = [] { return true; };
  // Whether the MIDI ports' names tie them to a USB device (not through a MIDI bridge).
  bool portsTraceable = true;
  std::function<bool()> diskShown = [] { return true; };
  std::function<bool()> mediumIn = [] { return true; };
  // The desktop mounts the card by itself at the look after it appeared (none: never).
  std::optional<int> desktopMountsAfterLooks;
  MountOutcome mountOutcome = MountOutcome::mounted;
  int unmountBusyTimes = 0;      // the first unmounts find the card busy
  bool unmountRefused = false;   // every unmount is refused
  std::uint64_t freeBytes = 1'000'000'000;
  // The copy fails after this many bytes, with this outcome (failed, noSpace, deviceGone).
  std::optional<std::uint64_t> failAfterBytes;
  CopyOutcome failure = CopyOutcome::failed;
  // Runs when the copy has written half of its bytes (the cable pulled, …).
  std::function<void()> halfWay;

  // --- what happened ----------------------------------------------------------------
  std::optional<std::string> mountPoint;  // mounted now, by whoever
  bool mountedByService = false;
  int looks = 0;
  int mounts = 0;
  int unmounts = 0;
  int copies = 0;
  std::vector<std::string> ports;  // the port names looked for
  std::vector<std::string> leftovers;  // temporary files left on the card ("SOUND_PAD/PAD2/.mirel-1.part")

  static constexpr const char* kNode = "/dev/sdz1";
  static constexpr const char* kMountPoint = "/media/user/MIRELCARD";

 private:
  std::string key(const std::string& folder) const;
  std::map<std::string, std::vector<File>> folders_;
  int looksWithDisk_ = 0;
  int temporaries_ = 0;
};

}  // namespace card_reader
