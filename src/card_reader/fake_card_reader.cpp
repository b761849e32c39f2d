/*
 * Plays a card reader in memory: fields that a test sets steer the answers, and counters and lists
 * record the calls. `mountPoint` ties the calls together: look() and mount() can fill it,
 * unmount(), a vanished device or a missing card clear it, and list(), removeLeftovers() and
 * copy() fail without it. Files live in `folders_` under lower-case folder names, and copy() keeps
 * a temporary entry there until the final name is given.
 */
#include "card_reader/fake_card_reader.h"

#include <algorithm>
#include <cctype>

#include "card_reader/fat_name.h"

namespace card_reader {

std::string FakeCardReader::key(const std::string& folder) const {
  std::string lowered = folder;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return lowered;
}

std::vector<FakeCardReader::File> FakeCardReader::files(const std::string& folder) const {
  const auto found = folders_.find(key(folder));
  return found == folders_.end() ? std::vector<File>{} : found->second;
}

void FakeCardReader::addFile(const std::string& folder, File file) { folders_[key(folder)].push_back(std::move(file)); }

CardLook FakeCardReader::look(const std::string& midiPortName) {
  ++looks;
  ports.push_back(midiPortName);
  if (!deviceThere()) {
    mountPoint.reset();
    return {LookResult::noDevice, std::nullopt, "no USB device"};
  }
  if (!diskShown()) return {LookResult::noDisk, std::nullopt, "no disk"};
  if (!mediumIn()) {
    mountPoint.reset();
    return {LookResult::noMedium, std::nullopt, "no medium"};
  }
  ++looksWithDisk_;
  // With desktopMountsAfterLooks at 1, the first look that sees the card reports it unmounted and
  // the second finds it mounted, as if by the desktop. Looks that find no disk or no card do not
  // count.
  if (!mountPoint && desktopMountsAfterLooks && looksWithDisk_ > *desktopMountsAfterLooks) {
    mountPoint = kMountPoint;
    mountedByService = false;
  }
  return {LookResult::found, CardDisk{kNode, "Fake Card", mountPoint}, "found"};
}

std::optional<std::string> FakeCardReader::untraceable(const std::string& midiPortName) {
  if (portsTraceable) return std::nullopt;
  return "the port \"" + midiPortName + "\" names no USB device";
}

MountResult FakeCardReader::mount(const CardDisk&) {
  ++mounts;
  if (mountOutcome != MountOutcome::mounted) return {mountOutcome, {}, "the fake disk service says no"};
  mountPoint = kMountPoint;
  mountedByService = true;
  return {MountOutcome::mounted, kMountPoint, {}};
}

UnmountResult FakeCardReader::unmount(const CardDisk&, const std::string&) {
  ++unmounts;
  if (unmountRefused) return {UnmountOutcome::refused, "not allowed"};
  // Set to 2, this gives busy, busy, then unmounted. A refusal is tested first and leaves the
  // count alone.
  if (unmountBusyTimes > 0) {
    --unmountBusyTimes;
    return {UnmountOutcome::busy, "target is busy"};
  }
  mountPoint.reset();
  return {UnmountOutcome::unmounted, {}};
}

Listing FakeCardReader::list(const std::string&, const std::string& folder) {
  if (!mountPoint) return {std::nullopt, "not mounted"};
  std::vector<std::string> names;
  for (const File& f : files(folder)) names.push_back(f.name);
  return {names, {}};
}

bool FakeCardReader::removeLeftovers(const std::string&, const std::string& folder) {
  if (!mountPoint) return false;
  std::erase_if(folders_[key(folder)], [](const File& f) { return isCopyLeftover(f.name); });
  // The added slash keeps "PAD1" from matching paths in "PAD10"; key() lowers both sides because
  // `leftovers` keeps the caller's spelling.
  std::erase_if(leftovers, [&](const std::string& path) { return key(path).starts_with(key(folder) + "/"); });
  return true;
}

CopyResult FakeCardReader::copy(const CopyRequest& request, core::JobControl& control) {
  ++copies;
  CopyResult result;
  if (!mountPoint || *mountPoint != request.mountPoint) {
    result.outcome = CopyOutcome::failed;
    result.detail = "not mounted";
    return result;
  }
  // A missing folder is made here, and stays even if the copy then fails.
  auto& folder = folders_[key(request.folder)];
  // Leftovers of earlier copies go first.
  std::erase_if(folder, [](const File& f) { return isCopyLeftover(f.name); });
  std::erase_if(leftovers, [&](const std::string& path) { return key(path).starts_with(key(request.folder) + "/"); });
  const auto existing =
      std::find_if(folder.begin(), folder.end(), [&](const File& f) { return sameFatName(f.name, request.name); });
  if (existing != folder.end() && !request.replace) {
    result.outcome = CopyOutcome::exists;
    result.existingName = existing->name;
    return result;
  }
  std::error_code error;
  const std::uint64_t bytes = std::filesystem::file_size(request.source, error);
  if (error) {
    result.detail = error.message();
    return result;
  }
  // Tested before the temporary entry exists, so there is nothing to undo; a file of exactly
  // freeBytes still fits.
  if (bytes > freeBytes) {
    result.outcome = CopyOutcome::noSpace;
    return result;
  }
  const std::string temporary = ".mirel-" + std::to_string(++temporaries_) + ".part";
  folder.push_back(File{temporary, 0});
  const auto dropTemporary = [&] {
    std::erase_if(folders_[key(request.folder)], [&](const File& f) { return f.name == temporary; });
  };
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    // A file of 1000 bytes goes in steps of 100. With failAfterBytes at 250, steps 1 and 2 report
    // 0.1 and 0.2 and step 3 fails, as 300 > 250. A limit equal to the file's size does not
    // trigger.
    const std::uint64_t done = bytes * static_cast<std::uint64_t>(step) / kSteps;
    if (control.cancelled()) {
      dropTemporary();
      result.outcome = CopyOutcome::cancelled;
      return result;
    }
    if (failAfterBytes && done > *failAfterBytes) {
      result.outcome = failure;
      result.detail = failure == CopyOutcome::deviceGone ? "No such device" : "Input/output error";
      if (failure == CopyOutcome::deviceGone) {
        // The card went with the device: the temporary file stays on it.
        for (File& f : folders_[key(request.folder)]) {
          if (f.name == temporary) f.bytes = *failAfterBytes;
        }
        result.leftover = request.folder + "/" + temporary;
        leftovers.push_back(*result.leftover);
        mountPoint.reset();
      } else {
        dropTemporary();
      }
      return result;
    }
    // The max avoids 0 / 0 for an empty file, which reports 0 at each step.
    control.progress(static_cast<double>(done) / static_cast<double>(std::max<std::uint64_t>(bytes, 1)));
    // Called after step 5, so a cancel or a new failAfterBytes set in it takes effect at step 6.
    if (step == kSteps / 2 && halfWay) halfWay();
  }
  dropTemporary();
  // The push_back above may have reallocated the vector, so `existing` is no longer usable and the
  // file to replace is looked up anew.
  auto& now = folders_[key(request.folder)];
  const auto replacing = std::find_if(now.begin(), now.end(), [&](const File& f) { return sameFatName(f.name, request.name); });
  result.replaced = replacing != now.end();
  // A replaced file keeps its spelling: "KICK.WAV" copied over "Kick.wav" is stored as "Kick.wav".
  result.name = result.replaced ? replacing->name : request.name;
  if (result.replaced) now.erase(replacing);
  now.push_back(File{result.name, bytes});
  freeBytes -= bytes;
  result.outcome = CopyOutcome::copied;
  return result;
}

}  // namespace card_reader
