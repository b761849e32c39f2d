/*
 * Finds the memory card of a MIDI device by walking from its port name to the ALSA client, sound
 * card, USB device and block devices, then lists, fills and tidies folders on the mounted card.
 * Folder work starts in openFolder(), which hands back an open descriptor; later steps act
 * relative to it, so they stay in that folder even if its path changes. A copy is written under a
 * temporary name, flushed and then renamed into place, and what an interrupted copy leaves behind
 * is recognised by that name pattern. look() fills in the disk node that mount() and unmount()
 * take.
 */
#include "card_reader/linux/linux_card_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "card_reader/fat_name.h"
#include "card_reader/linux/sysfs.h"

namespace card_reader {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxMountInfo = 1 << 20;
constexpr std::size_t kMaxListed = 20000;  // more than a pad can list
// This is also how often a copy looks for cancellation and reports progress: once per chunk of at
// most 1 MiB.
constexpr std::size_t kChunk = 1 << 20;
// Room the file system needs beyond the file's bytes: a cluster to round up to and the
// folder's entries.
constexpr std::uint64_t kSpareBytes = 64 * 1024;

std::string errnoText(int error) { return std::strerror(error); }

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  // The source is left at -1, so exactly one object closes the descriptor.
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now; the error close(2) reports (0 when none).
  int close() {
    // The member is cleared before closing, so the destructor cannot close the number a second
    // time, when another open may already have reused it. That holds even when close(2) reports an
    // error.
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// The names in the open folder `dir`, at most kMaxListed.
std::vector<std::string> namesIn(int dir) {
  std::vector<std::string> names;
  // closedir() closes the descriptor that fdopendir() took over, so the stream gets a duplicate
  // and the caller's `dir` stays open. Duplicates share one read position, hence the rewind before
  // reading: without it a second listing of the same folder would begin where the first ended.
  const int copy = ::dup(dir);
  if (copy < 0) return names;
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(stream);
  while (names.size() < kMaxListed) {
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;
    const std::string name(entry->d_name, strnlen(entry->d_name, sizeof(entry->d_name)));
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(stream);
  return names;
}

// Splits at slashes and drops empty parts: "a//b" gives "a" and "b", since the second slash is
// found at its own start position and adds nothing. An empty folder gives no parts, which makes
// openFolder() return the mount point itself.
std::vector<std::string> partsOf(const std::string& folder) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= folder.size()) {
    const std::size_t slash = std::min(folder.find('/', start), folder.size());
    if (slash > start) parts.push_back(folder.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The folder `folder` of the card mounted at `mountPoint`, each part found without
// regard to case, made when missing and `create` is set. The error of the failed step.
Fd openFolder(const std::string& mountPoint, const std::string& folder, bool create, int& error) {
  const std::vector<std::string> parts = partsOf(folder);
  // Every part is checked before anything is opened or made, so a path with ".." in it ends in
  // EINVAL and leaves the card untouched.
  if (!std::all_of(parts.begin(), parts.end(), [](const std::string& part) { return isFatSafe(part); })) {
    error = EINVAL;
    return Fd();
  }
  Fd at(::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at) {
    error = errno;
    return Fd();
  }
  for (const std::string& part : parts) {
    std::string name = part;
    // With no match the requested spelling stays, and that is the name a new folder gets. With a
    // match the card's own spelling is opened, so "Kit" finds an existing "KIT".
    for (const std::string& existing : namesIn(at.get())) {
      if (sameFatName(existing, part)) name = existing;
    }
    Fd next(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT && create) {
      // EEXIST is no failure here: someone else made the folder between the two calls, and the
      // second openat() picks it up. That call also refuses a symbolic link or a plain file of
      // this name.
      if (::mkdirat(at.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
        error = errno;
        return Fd();
      }
      next = Fd(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next) {
      error = errno;
      return Fd();
    }
    // The move assignment closes the parent, so only the current level stays open while
    // descending.
    at = std::move(next);
  }
  error = 0;
  return at;
}

// The process id keeps two running programs apart and the atomic counter keeps copies within one
// program apart, for instance ".mirel-412-1.part". isCopyLeftover() tests for the same prefix and
// suffix, so the two must change together, or abandoned files would no longer be found.
std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".mirel-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}

// write(2) may take less than it was given: of 1000 bytes it may accept 600, and the next round
// then offers the remaining 400. An interrupted call is repeated; on other errors `error` is set,
// and on success it is left as it was.
bool writeAll(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

bool isCopyLeftover(std::string_view name) { return name.starts_with(".mirel-") && name.ends_with(".part"); }

LinuxCardReader::LinuxCardReader(LinuxReaderPaths paths, CardOfClient cardOfClient)
    : paths_(std::move(paths)), cardOfClient_(std::move(cardOfClient)) {}

std::optional<std::string> LinuxCardReader::untraceable(const std::string& midiPortName) {
  if (linux_sysfs::sequencerClientOf(midiPortName)) return std::nullopt;
  return "the port \"" + midiPortName + "\" names no ALSA sequencer client";
}

CardLook LinuxCardReader::look(const std::string& midiPortName) {
  using namespace linux_sysfs;
  // This check has to come first: it guarantees that the client number read next has a value, so
  // it can be dereferenced.
  if (auto why = untraceable(midiPortName)) return {LookResult::unknownDevice, std::nullopt, std::move(*why)};
  const auto client = sequencerClientOf(midiPortName);
  const auto card = cardOfClient_(*client);
  if (!card) return {LookResult::noDevice, std::nullopt, "ALSA sequencer client " + std::to_string(*client) + " has no sound card"};
  const auto usb = usbDeviceOfCard(paths_.sysRoot, *card);
  if (!usb) return {LookResult::noDevice, std::nullopt, "sound card " + std::to_string(*card) + " is on no USB device"};
  const std::vector<BlockDevice> blocks = blockDevicesUnder(paths_.sysRoot, *usb);
  const std::string where = "USB device " + usb->filename().string();
  if (blocks.empty()) return {LookResult::noDisk, std::nullopt, where + " has no disk"};
  std::optional<BlockDevice> fileSystem;
  std::string disk;
  // Relies on blockDevicesUnder() putting partitions right after their disk. With sdb (0 sectors),
  // sdc and sdc1, sdb is skipped as an empty slot, sdc is taken, and sdc1 then replaces it if it
  // has a size. `disk` stays "sdc", because the model is read from the whole disk's folder. A disk
  // without partitions is used itself.
  for (std::size_t i = 0; i < blocks.size() && !fileSystem; ++i) {
    if (blocks[i].partition || blocks[i].sectors == 0) continue;
    disk = blocks[i].name;
    fileSystem = blocks[i];
    // Its first partition with a size, when it has partitions.
    for (std::size_t k = i + 1; k < blocks.size() && blocks[k].partition; ++k) {
      if (blocks[k].sectors > 0) {
        fileSystem = blocks[k];
        break;
      }
    }
  }
  if (!fileSystem) return {LookResult::noMedium, std::nullopt, where + ": " + blocks.front().name + " holds no card"};
  // The name becomes part of a /dev path, so only lowercase letters and digits pass; a slash or a
  // dot cannot get in.
  const bool kernelName = std::all_of(fileSystem->name.begin(), fileSystem->name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  if (!kernelName || fileSystem->name.empty()) return {LookResult::noDisk, std::nullopt, where + ": a disk of an unknown name"};
  CardDisk found;
  found.node = "/dev/" + fileSystem->name;
  found.model = diskModel(paths_.sysRoot, disk);
  // An unreadable mountinfo is treated as empty text, so the disk is still reported as found, only
  // without a mount point.
  found.mountPoint = mountPointOf(readSmallFile(paths_.mountInfo, kMaxMountInfo).value_or(""), fileSystem->majorMinor);
  return {LookResult::found, found, where + ": " + found.node};
}

MountResult LinuxCardReader::mount(const CardDisk& disk) { return udisks_.mount(disk.node); }

UnmountResult LinuxCardReader::unmount(const CardDisk& disk, const std::string& mountPoint) {
  UnmountResult result = udisks_.unmount(disk.node);
  // A busy disk is returned as it is; only a refusal, which includes a missing system bus, leads
  // to the direct system call.
  if (result.outcome != UnmountOutcome::refused) return result;
  // Not udisks2's to unmount (or no udisks2): as whoever mounted it, if this is them.
  if (::umount2(mountPoint.c_str(), UMOUNT_NOFOLLOW) == 0) return {UnmountOutcome::unmounted, {}};
  const int error = errno;
  if (error == EBUSY) return {UnmountOutcome::busy, errnoText(error)};
  return {UnmountOutcome::refused, "udisks2: " + result.detail + "; unmount: " + errnoText(error)};
}

Listing LinuxCardReader::list(const std::string& mountPoint, const std::string& folder) {
  int error = 0;
  Fd dir = openFolder(mountPoint, folder, false, error);
  if (!dir) {
    // A folder that does not exist yet is an empty listing, not an error; other failures give no
    // listing and a reason.
    if (error == ENOENT) return {std::vector<std::string>{}, {}};
    return {std::nullopt, errnoText(error)};
  }
  return {namesIn(dir.get()), {}};
}

bool LinuxCardReader::removeLeftovers(const std::string& mountPoint, const std::string& folder) {
  int error = 0;
  Fd dir = openFolder(mountPoint, folder, false, error);
  // A missing folder holds no leftovers and so counts as success. Otherwise one failed removal or
  // a failed flush makes the result false, though the remaining names are still tried.
  if (!dir) return error == ENOENT;
  bool all = true;
  for (const std::string& name : namesIn(dir.get())) {
    if (isCopyLeftover(name) && ::unlinkat(dir.get(), name.c_str(), 0) != 0) all = false;
  }
  if (::fsync(dir.get()) != 0) all = false;
  return all;
}

// Whether the disk mounted at `mountPoint` is still on this computer: its block device
// is still in sysfs (an unplugged disk's mount stays until it is unmounted).
bool LinuxCardReader::stillMounted(const std::string& /*node*/, const std::string& mountPoint) const {
  struct stat info {};
  if (::stat(mountPoint.c_str(), &info) != 0) return false;
  std::error_code ignored;
  // For a file system on device 8:17 this looks for dev/block/8:17 below the sysfs root. A lookup
  // error counts as gone.
  return fs::exists(paths_.sysRoot / "dev/block" / (std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev))),
                    ignored);
}

CopyResult LinuxCardReader::copy(const CopyRequest& request, core::JobControl& control) {
  CopyResult result;
  // Fills the shared `result` and returns a copy of it. A full card is decided first; only then is
  // the device looked for, to tell an unplugged card from another error. Since the return value is
  // a copy, dropTemporary() must have run before it is taken, or a leftover would not be reported.
  const auto failure = [&](int error, const std::string& what) {
    result.outcome = error == ENOSPC || error == EDQUOT ? CopyOutcome::noSpace
                     : !stillMounted({}, request.mountPoint) ? CopyOutcome::deviceGone
                                                            : CopyOutcome::failed;
    result.detail = what + ": " + errnoText(error);
    return result;
  };
  if (!isFatSafe(request.name)) {
    result.detail = "the name \"" + request.name + "\" cannot be a file of the card";
    return result;
  }
  int error = 0;
  Fd dir = openFolder(request.mountPoint, request.folder, true, error);
  if (!dir) return failure(error, "opening " + request.folder);

  std::vector<std::string> names = namesIn(dir.get());
  for (const std::string& name : names) {
    if (isCopyLeftover(name)) ::unlinkat(dir.get(), name.c_str(), 0);
  }
  // The card may hold "KICK.WAV" when "Kick.wav" is asked for. Both are one file there, so this
  // counts as existing, and the card's spelling is what the caller gets back.
  const auto existing = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return sameFatName(n, request.name); });
  if (existing != names.end() && !request.replace) {
    result.outcome = CopyOutcome::exists;
    result.existingName = *existing;
    return result;
  }
  result.replaced = existing != names.end();

  Fd source(::open(request.source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat sourceInfo {};
  if (!source || ::fstat(source.get(), &sourceInfo) != 0) {
    result.outcome = CopyOutcome::failed;
    result.detail = "reading the converted sound: " + errnoText(errno);
    return result;
  }
  const auto bytes = static_cast<std::uint64_t>(sourceInfo.st_size);
  struct statvfs space {};
  if (::fstatvfs(dir.get(), &space) == 0) {
    const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    // A 40,000-byte sound needs 105,536 bytes free. The full size is needed even when replacing,
    // because the old file stays until the rename. If the file system cannot be queried the check
    // is skipped, and a full card shows up as a write error instead.
    if (free < bytes + kSpareBytes) {
      result.outcome = CopyOutcome::noSpace;
      result.detail = std::to_string(free) + " bytes free";
      return result;
    }
  }

  const std::string temporary = temporaryName();
  // The temporary lies in the destination folder, so the later rename stays within one file
  // system. O_EXCL makes the open fail rather than write into something already there.
  Fd target(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!target) return failure(errno, "creating a file in " + request.folder);
  // A file that is already gone is no leftover; if removal fails for another reason, the caller
  // learns the path that remained.
  const auto dropTemporary = [&] {
    target.close();
    if (::unlinkat(dir.get(), temporary.c_str(), 0) != 0 && errno != ENOENT) {
      result.leftover = request.folder + "/" + temporary;
    }
  };

  std::vector<char> buffer(kChunk);
  std::uint64_t copied = 0;
  for (;;) {
    if (control.cancelled()) {
      dropTemporary();
      result.outcome = CopyOutcome::cancelled;
      return result;
    }
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, because closing and unlinking in dropTemporary() may overwrite errno.
      const int readError = errno;
      dropTemporary();
      result.outcome = CopyOutcome::failed;
      result.detail = "reading the converted sound: " + errnoText(readError);
      return result;
    }
    if (got == 0) break;
    if (!writeAll(target.get(), buffer.data(), static_cast<std::size_t>(got), error)) {
      failure(error, "writing to the card");
      dropTemporary();
      return result;
    }
    copied += static_cast<std::uint64_t>(got);
    // A 4 MiB source read in full chunks reports 0.25, 0.5, 0.75 and 1.0. The zero case only
    // guards the division.
    control.progress(bytes == 0 ? 1.0 : static_cast<double>(copied) / static_cast<double>(bytes));
  }
  // Delayed write errors can surface here, so both must succeed before the file gets its real
  // name. `error` is still 0 if fsync() is what failed, which is why errno is used then.
  if (::fsync(target.get()) != 0 || (error = target.close()) != 0) {
    failure(error != 0 ? error : errno, "writing to the card");
    dropTemporary();
    return result;
  }
  // The last chance to cancel; once the rename is done the copy is carried through.
  if (control.cancelled()) {
    dropTemporary();
    result.outcome = CopyOutcome::cancelled;
    return result;
  }
  const std::string finalName = result.replaced ? *existing : request.name;
  // Replacing uses a plain rename, which swaps the old file for the new one in one step. A new
  // name is claimed with RENAME_NOREPLACE, so a file that appeared since the listing yields EEXIST
  // and is reported as existing, not overwritten.
  int renamed = ::renameat2(dir.get(), temporary.c_str(), dir.get(), finalName.c_str(), result.replaced ? 0 : RENAME_NOREPLACE);
  if (renamed != 0 && errno == EINVAL && !result.replaced) {
    // A file system without RENAME_NOREPLACE: the name was free a moment ago.
    renamed = ::renameat(dir.get(), temporary.c_str(), dir.get(), finalName.c_str());
  }
  if (renamed != 0) {
    const int renameError = errno;
    dropTemporary();
    if (renameError == EEXIST) {
      result.outcome = CopyOutcome::exists;
      result.existingName = request.name;
      return result;
    }
    return failure(renameError, "naming the file");
  }
  // Flushes the folder entry, without which the rename itself could be lost if the card is pulled.
  // The file already has its final name at this point.
  if (::fsync(dir.get()) != 0) return failure(errno, "writing the folder");
  result.outcome = CopyOutcome::copied;
  result.name = finalName;
  return result;
}

std::unique_ptr<CardReader> systemCardReader() { return std::make_unique<LinuxCardReader>(); }

}  // namespace card_reader
