/*
 * Reads a FAT12, FAT16 or FAT32 card image through the ImageBytes interface and turns its pad
 * folders into a FatCard. Volume::at checks a boot sector and fixes the geometry; later reads of
 * folders and file chains go through the cluster range test it sets up. Folder data flows from raw
 * 32-byte entries in forEachEntry to named entries in forEachNamed, which readFatCard filters,
 * sorts and lists. Links between clusters come from the allocation table through one cached window
 * that chain walks and the used-space count share. Broken data mostly shortens a result; an error
 * is reported only when no usable volume is found.
 */
#include "sim/device/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "models/midi/utf8.h"
#include "sim/device/utf8_text.h"

namespace sim {

bool MemoryImage::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  // Comparing against the remaining length, after the offset is known to be inside, avoids an
  // offset + length sum that could wrap. A zero-length read exactly at the end succeeds.
  if (offset > bytes_.size() || into.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  return true;
}

std::optional<FileImage> FileImage::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat about {};
  // Opening read-only also succeeds on a directory, so the file type is checked on the open
  // descriptor, which cannot be swapped for another file in between.
  if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    ::close(fd);
    error = path + " is not a file";
    return std::nullopt;
  }
  return FileImage(fd);
}

// The source is left with -1, which its destructor skips, so exactly one object closes the
// descriptor.
FileImage::FileImage(FileImage&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  // On self-assignment the close below would shut the very descriptor that is then kept.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileImage::~FileImage() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FileImage::size() const {
  struct stat about {};
  // A failed fstat reads as size 0, the same as an empty file.
  if (::fstat(fd_, &about) != 0 || about.st_size < 0) return 0;
  return static_cast<std::uint64_t>(about.st_size);
}

// pread may return fewer bytes than asked, so the loop goes on until the span is full. It leaves
// the file position alone, so calls do not depend on each other's order.
bool FileImage::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    // An offset that off_t cannot hold would turn negative in the cast.
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    const ssize_t n = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the end of the file came before the span was full, which counts as failure just
    // like a read error.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::size_t kLongNameUnits = 13;  // UTF-16 units in one long-name entry
constexpr std::size_t kLongNameParts = 20;  // 255 units at most
constexpr std::size_t kFatWindowBytes = 64 * 1024;

// Little-endian, as FAT stores its numbers, whatever the host's byte order. There is no bounds
// check: the caller must ensure that at + 1 lies within the span (at + 3 for le32).
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, 12 & 11 is 8. Zero
// is refused explicitly, which also keeps it out of later divisions.
bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool sameAsciiName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

enum class FatType { fat12, fat16, fat32 };

// One FAT volume of the image: its geometry, checked, and a window of its first
// allocation table.
class Volume {
 public:
  // The volume whose boot sector is at `base`; none with `error` set.
  static std::optional<Volume> at(ImageBytes& image, std::uint64_t base, std::string& error);

  std::uint32_t clusterBytes() const { return clusterBytes_; }
  std::uint64_t capacityBytes() const { return std::uint64_t{clusterCount_} * clusterBytes_; }
  const std::string& label() const { return label_; }
  FatType type() const { return type_; }

  // The folder's entries, 32 bytes each, to `visit` until it returns false, the end
  // marker, kFatMaxEntriesPerFolder or a cluster of the folder seen before; `cluster`
  // none: the root folder.
  void forEachEntry(std::optional<std::uint32_t> cluster, const std::function<bool(std::span<const std::uint8_t>)>& visit);
  // Up to `into.size()` bytes of the chain from `cluster`; how many were read.
  std::size_t readChain(std::uint32_t cluster, std::span<std::uint8_t> into);
  // Clusters the allocation table marks as taken (counted until it cannot be read).
  std::uint64_t usedClusters();

 private:
  explicit Volume(ImageBytes& image) : image_(&image) {}
  // Cluster numbers start at 2, so 2847 clusters are numbered 2 to 2848. The sum is 64-bit so that
  // it cannot wrap.
  bool inRange(std::uint64_t cluster) const { return cluster >= 2 && cluster < std::uint64_t{clusterCount_} + 2; }
  std::optional<std::uint32_t> entry(std::uint32_t cluster);
  std::optional<std::uint32_t> next(std::uint32_t cluster);
  // Needs a cluster that passed inRange: below 2 the unsigned subtraction would wrap to a huge
  // offset.
  std::uint64_t clusterOffset(std::uint32_t cluster) const {
    return base_ + dataOffset_ + std::uint64_t{cluster - 2} * clusterBytes_;
  }
  // Calls `visit` for each cluster of the chain from `cluster` while it returns true,
  // at most clusterCount_ of them.
  void forEachCluster(std::uint32_t cluster, const std::function<bool(std::uint32_t)>& visit);

  ImageBytes* image_;  // not owned
  FatType type_ = FatType::fat16;
  std::uint64_t base_ = 0;
  std::uint32_t clusterBytes_ = 0;
  std::uint32_t clusterCount_ = 0;
  std::uint64_t fatOffset_ = 0;  // from base_
  std::uint64_t fatBytes_ = 0;
  std::uint64_t rootOffset_ = 0;  // the fixed root folder of FAT12 and FAT16
  std::uint32_t rootEntries_ = 0;
  std::uint32_t rootCluster_ = 0;  // FAT32's root folder
  std::uint64_t dataOffset_ = 0;
  std::string label_;
  std::vector<std::uint8_t> window_;
  // The maximum stands for no window loaded, as any table offset is below it and so forces a read.
  std::uint64_t windowStart_ = std::numeric_limits<std::uint64_t>::max();
};

std::optional<Volume> Volume::at(ImageBytes& image, std::uint64_t base, std::string& error) {
  std::array<std::uint8_t, 512> b{};
  if (!image.read(base, b)) {
    error = "too small for a boot sector";
    return std::nullopt;
  }
  // A partition table sector ends in 55 AA as well, so the jump instruction at the start is
  // required too.
  if (b[510] != 0x55 || b[511] != 0xAA || (b[0] != 0xEB && b[0] != 0xE9)) {
    error = "no FAT boot sector";
    return std::nullopt;
  }
  const std::uint32_t sectorBytes = le16(b, 11);
  const std::uint32_t sectorsPerCluster = b[13];
  const std::uint32_t reserved = le16(b, 14);
  const std::uint32_t fats = b[16];
  const std::uint32_t rootEntries = le16(b, 17);
  // FAT32 leaves the 16-bit count at zero and uses the 32-bit field; the total sector count below
  // is chosen in the same way.
  const std::uint64_t fatSectors = le16(b, 22) != 0 ? le16(b, 22) : le32(b, 36);
  const std::uint64_t totalSectors = le16(b, 19) != 0 ? le16(b, 19) : le32(b, 32);
  // These tests must come before the arithmetic below, which divides by the sector size and by the
  // sectors per cluster.
  if (!isPowerOfTwo(sectorBytes) || sectorBytes < 512 || sectorBytes > 4096 || !isPowerOfTwo(sectorsPerCluster) ||
      reserved == 0 || fats == 0 || fatSectors == 0 || totalSectors == 0) {
    error = "the boot sector's geometry is impossible";
    return std::nullopt;
  }
  Volume v(image);
  v.base_ = base;
  v.clusterBytes_ = sectorBytes * sectorsPerCluster;
  // The product is at most 4096 * 128 = 524288, so it fits 32 bits; this limit bounds the buffer
  // that forEachEntry allocates.
  if (v.clusterBytes_ > kFatMaxClusterBytes) {
    error = "clusters of " + std::to_string(v.clusterBytes_) + " bytes";
    return std::nullopt;
  }
  // Rounded up to whole sectors: 224 entries of 32 bytes are 7168 bytes, or 14 sectors of 512.
  // FAT32 normally has 0 entries here, hence 0 sectors.
  const std::uint64_t rootSectors = (std::uint64_t{rootEntries} * kEntryBytes + sectorBytes - 1) / sectorBytes;
  const std::uint64_t firstData = reserved + fats * fatSectors + rootSectors;
  // Must hold before the subtraction below, which is unsigned and would wrap.
  if (firstData >= totalSectors) {
    error = "no room for data after the allocation tables";
    return std::nullopt;
  }
  // A partial cluster at the end is dropped. With 1 reserved sector, 2 tables of 9 and 14 root
  // sectors, data starts at sector 33; 2880 sectors in all leave 2847 one-sector clusters, which
  // makes FAT12.
  const std::uint64_t clusters = (totalSectors - firstData) / sectorsPerCluster;
  // FAT's own rule: the count of clusters alone says the type.
  v.type_ = clusters < 4085 ? FatType::fat12 : clusters < 65525 ? FatType::fat16 : FatType::fat32;
  if (clusters == 0 || (v.type_ != FatType::fat32 && rootEntries == 0)) {
    error = "the boot sector's geometry is impossible";
    return std::nullopt;
  }
  v.fatOffset_ = std::uint64_t{reserved} * sectorBytes;
  v.fatBytes_ = fatSectors * sectorBytes;
  // A table too small for the clusters it should describe: only those it describes.
  const std::uint64_t described = v.type_ == FatType::fat12   ? v.fatBytes_ * 2 / 3
                                  : v.type_ == FatType::fat16 ? v.fatBytes_ / 2
                                                              : v.fatBytes_ / 4;
  // The first two table entries describe no cluster, hence the 2 taken off. A 4608-byte FAT12
  // table holds 3072 entries, so 3070 clusters. The last bound keeps FAT32's bad-cluster mark
  // 0x0FFFFFF7 outside inRange; the type limits do the same for FAT12 and FAT16. The type was
  // settled above from the full count, so a short table does not change it.
  const std::uint64_t usable = std::min<std::uint64_t>({clusters, described > 2 ? described - 2 : 0, 0x0FFFFFF5});
  if (usable == 0) {
    error = "the allocation table describes no cluster";
    return std::nullopt;
  }
  v.clusterCount_ = static_cast<std::uint32_t>(usable);
  // The fixed root folder follows all copies of the table, though only the first copy is read.
  v.rootOffset_ = v.fatOffset_ + fats * v.fatBytes_;
  v.rootEntries_ = rootEntries;
  v.dataOffset_ = firstData * sectorBytes;
  if (v.type_ == FatType::fat32) {
    // A FAT32 cluster number has 28 bits; the top four are reserved and must be masked off before
    // the range check.
    v.rootCluster_ = le32(b, 44) & 0x0FFFFFFF;
    if (!v.inRange(v.rootCluster_)) {
      error = "the root folder's cluster is out of range";
      return std::nullopt;
    }
  }
  // FAT32's extra fields push the extended boot record further back. The 0x29 mark says that a
  // serial number and label follow; the label starts 5 bytes after it.
  const std::size_t extended = v.type_ == FatType::fat32 ? 66 : 38;
  if (b[extended] == 0x29) {
    std::string label(reinterpret_cast<const char*>(b.data() + extended + 5), 11);
    // For a label of spaces only, the search returns npos, and npos + 1 is 0, so the whole string
    // is erased.
    label.erase(label.find_last_not_of(' ') + 1);
    v.label_ = validUtf8(label);
  }
  return v;
}

// The raw table value for a cluster, with FAT32's reserved bits removed; none when it lies past
// the table or cannot be read. Chain walks and usedClusters both come here, and neighbouring
// lookups are served from the same window.
std::optional<std::uint32_t> Volume::entry(std::uint32_t cluster) {
  // FAT12 packs two entries into three bytes, so an entry starts at one and a half times its
  // number: cluster 3 at byte 4, cluster 4 at byte 6.
  const std::uint64_t at = type_ == FatType::fat12   ? std::uint64_t{cluster} + cluster / 2
                           : type_ == FatType::fat16 ? std::uint64_t{cluster} * 2
                                                     : std::uint64_t{cluster} * 4;
  const std::size_t width = type_ == FatType::fat32 ? 4 : 2;
  if (at + width > fatBytes_) return std::nullopt;
  if (at < windowStart_ || at + width > windowStart_ + window_.size()) {
    // A window a little longer than its step, so that no entry straddles its end.
    const std::uint64_t start = at - at % kFatWindowBytes;
    // Byte 70000 of the table loads a window from 65536. The 4 extra bytes cover an entry that
    // starts on the last byte of a step, as FAT12 entries can; near the table's end the window is
    // cut short.
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kFatWindowBytes + 4, fatBytes_ - start)));
    if (!image_->read(base_ + fatOffset_ + start, window_)) {
      // The buffer may be partly overwritten, so the window is forgotten and a later lookup reads
      // again.
      window_.clear();
      windowStart_ = std::numeric_limits<std::uint64_t>::max();
      return std::nullopt;
    }
    windowStart_ = start;
  }
  const std::size_t i = static_cast<std::size_t>(at - windowStart_);
  switch (type_) {
    case FatType::fat12: {
      const std::uint32_t pair = le16(window_, i);
      // An odd cluster has the upper 12 bits of the pair and an even one the lower 12: from
      // 0x1234, 0x123 or 0x234.
      return cluster % 2 != 0 ? pair >> 4 : pair & 0x0FFF;
    }
    case FatType::fat16: return le16(window_, i);
    case FatType::fat32: return le32(window_, i) & 0x0FFFFFFF;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> Volume::next(std::uint32_t cluster) {
  const auto link = entry(cluster);
  // The end of the chain, a free or bad cluster, or one out of range: the chain ends.
  if (!link || !inRange(*link)) return std::nullopt;
  return *link;
}

void Volume::forEachCluster(std::uint32_t cluster, const std::function<bool(std::uint32_t)>& visit) {
  if (!inRange(cluster)) return;
  // A chain without a loop cannot have more links than the volume has clusters, so this bound cuts
  // no sound chain and ends a circular one.
  for (std::uint32_t steps = 0; steps < clusterCount_; ++steps) {
    if (!visit(cluster)) return;
    const auto following = next(cluster);
    if (!following) return;
    cluster = *following;
  }
}

void Volume::forEachEntry(std::optional<std::uint32_t> cluster,
                          const std::function<bool(std::span<const std::uint8_t>)>& visit) {
  std::vector<std::uint8_t> block;
  std::size_t seen = 0;
  // The entries of one block; false when the folder ends within it.
  const auto visitBlock = [&]() {
    for (std::size_t at = 0; at + kEntryBytes <= block.size(); at += kEntryBytes) {
      const std::span<const std::uint8_t> e(block.data() + at, kEntryBytes);
      // The end marker is tested first, so it is neither counted nor visited. Deleted entries and
      // long-name parts do count towards the limit.
      if (e[0] == 0x00 || ++seen > kFatMaxEntriesPerFolder || !visit(e)) return false;
    }
    return true;
  };
  if (!cluster) {
    if (type_ != FatType::fat32) {
      // The fixed root folder, a cluster's worth at a time.
      const std::uint64_t total = std::uint64_t{rootEntries_} * kEntryBytes;
      // 512 root entries are 16384 bytes, read as 8 blocks with 2048-byte clusters; the last block
      // may be shorter. A failed read ends the listing with what was already visited.
      for (std::uint64_t done = 0; done < total;) {
        block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(clusterBytes_, total - done)));
        if (!image_->read(base_ + rootOffset_ + done, block) || !visitBlock()) return;
        done += block.size();
      }
      return;
    }
    cluster = rootCluster_;
  }
  block.resize(clusterBytes_);
  // A folder whose chain comes back to a cluster ends there, so no entry shows twice;
  // the entry limit bounds the clusters remembered.
  std::set<std::uint32_t> visited;
  forEachCluster(*cluster, [&](std::uint32_t c) {
    // The order matters: a repeated cluster stops the walk before it is read, and a failed read
    // stops it before stale block contents are visited.
    return visited.insert(c).second && image_->read(clusterOffset(c), block) && visitBlock();
  });
}

// Filling 5000 bytes from 2048-byte clusters takes parts of 2048, 2048 and 904. A part that cannot
// be read is not counted, so the result covers only bytes that were really filled.
std::size_t Volume::readChain(std::uint32_t cluster, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  forEachCluster(cluster, [&](std::uint32_t c) {
    const std::size_t part = std::min<std::size_t>(clusterBytes_, into.size() - done);
    if (!image_->read(clusterOffset(c), into.subspan(done, part))) return false;
    done += part;
    return done < into.size();
  });
  return done;
}

std::uint64_t Volume::usedClusters() {
  std::uint64_t used = 0;
  for (std::uint32_t c = 2; inRange(c); ++c) {
    const auto link = entry(c);
    if (!link) break;
    // Zero marks a free cluster; any other value counts, including end-of-chain and bad-cluster
    // marks. Walking upwards reuses each window for all its entries.
    if (*link != 0) ++used;
  }
  return used;
}

// One entry of a folder with its name: the long name when its parts are whole and
// belong to the entry, else the short one.
struct Entry {
  std::string name;
  bool folder = false;
  std::uint32_t cluster = 0;
  std::uint64_t size = 0;
};

// Each step rotates the sum right by one bit and adds a name byte modulo 256: from 3, adding 0x41
// gives 0x81 + 0x41 = 0xC2. Long-name entries carry this value, which ties them to their short
// entry.
std::uint8_t shortNameChecksum(std::span<const std::uint8_t> e) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + e[i]);
  return sum;
}

std::string shortName(std::span<const std::uint8_t> e) {
  // Lower case as Windows and Linux mark it for an all-lower-case base or extension.
  const auto part = [&](std::size_t from, std::size_t length, bool lower) {
    std::string text(reinterpret_cast<const char*>(e.data() + from), length);
    text.erase(text.find_last_not_of(' ') + 1);
    // 0xE5 as first byte means a deleted entry, so a name that really begins with it is stored
    // with 0x05.
    if (from == 0 && !text.empty() && text[0] == 0x05) text[0] = static_cast<char>(0xE5);
    if (lower) {
      for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return text;
  };
  // The base and extension have separate case bits: TAKE1 and WAV with both set become take1.wav,
  // with only the second TAKE1.wav.
  std::string name = part(0, 8, (e[12] & 0x08) != 0);
  const std::string ext = part(8, 3, (e[12] & 0x10) != 0);
  if (!ext.empty()) name += "." + ext;
  // Bytes of the card's code page beyond ASCII show as U+FFFD.
  return validUtf8(name);
}

// The named entries of a folder to `visit` until it returns false.
void forEachNamed(Volume& volume, std::optional<std::uint32_t> cluster, FatType type,
                  const std::function<bool(const Entry&)>& visit) {
  std::array<std::uint8_t, kLongNameParts * kLongNameUnits * 2> units{};
  std::size_t parts = 0;     // of the long name being gathered; 0: none
  std::size_t expected = 0;  // the part that should come next
  std::uint8_t checksum = 0;
  volume.forEachEntry(cluster, [&](std::span<const std::uint8_t> e) {
    if (e[0] == 0xE5) {  // deleted
      parts = 0;
      return true;
    }
    // Must come before the volume test below, because the long-name attribute contains the volume
    // bit.
    if ((e[11] & 0x3F) == kAttrLongName) {
      const std::size_t order = e[0] & 0x1F;
      // This flag marks the first stored part, which holds the end of the name, so its number is
      // also the count of parts. A number outside 1 to 20 leaves no name being gathered, and that
      // also keeps the buffer index in bounds.
      if ((e[0] & 0x40) != 0) {
        parts = order >= 1 && order <= kLongNameParts ? order : 0;
        expected = parts;
        checksum = e[13];
        units.fill(0xFF);
      }
      if (parts == 0 || order != expected || e[13] != checksum) {
        parts = 0;
        return true;
      }
      // The 13 units sit in three runs, broken up by the attribute, checksum and cluster fields.
      static constexpr std::array<std::size_t, kLongNameUnits> kUnitAt{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
      for (std::size_t u = 0; u < kLongNameUnits; ++u) {
        // Part 2 starts at byte 26 of the buffer, so parts land in reading order though they
        // arrive backwards.
        const std::size_t to = ((order - 1) * kLongNameUnits + u) * 2;
        units[to] = e[kUnitAt[u]];
        units[to + 1] = e[kUnitAt[u] + 1];
      }
      --expected;
      return true;
    }
    // Every part down to number 1 must have arrived, and the checksum must match this short entry;
    // otherwise the parts are leftovers of another file.
    const bool longName = parts != 0 && expected == 0 && shortNameChecksum(e) == checksum;
    // Cleared on every short entry, even skipped ones, so that a long name cannot pass to the next
    // file.
    parts = 0;
    if ((e[11] & kAttrVolume) != 0) return true;
    Entry entry;
    if (longName) {
      std::size_t length = 0;
      // The name ends at a 0x0000 unit or at 0xFFFF padding; a name that fills its last part has
      // neither and ends with the buffer.
      while (length + 1 < units.size() && (units[length] | units[length + 1]) != 0 &&
             (units[length] & units[length + 1]) != 0xFF) {
        length += 2;
      }
      entry.name = midi::utf8FromUtf16le(std::span<const std::uint8_t>(units.data(), length));
    } else {
      entry.name = shortName(e);
    }
    // The dot entries lead back to the folder itself and to its parent.
    if (entry.name.empty() || entry.name == "." || entry.name == "..") return true;
    entry.folder = (e[11] & kAttrDirectory) != 0;
    // The upper half of the cluster number counts only on FAT32; on the other types those bytes
    // are ignored.
    entry.cluster = std::uint32_t{le16(e, 26)} | (type == FatType::fat32 ? std::uint32_t{le16(e, 20)} << 16 : 0);
    entry.size = le32(e, 28);
    return visit(entry);
  });
}

}  // namespace

// Tries a file system at the very start of the image first, and the partition table only if that
// fails. When both fail, the error tells about the start of the image, since partition errors go
// to a separate string.
std::optional<FatCard> readFatCard(ImageBytes& image, std::string& error) {
  std::optional<Volume> volume = Volume::at(image, 0, error);
  if (!volume) {
    // A partitioned card: its first FAT partition.
    std::array<std::uint8_t, 512> mbr{};
    if (image.read(0, mbr) && mbr[510] == 0x55 && mbr[511] == 0xAA) {
      for (std::size_t i = 0; i < 4 && !volume; ++i) {
        const std::span<const std::uint8_t> p(mbr.data() + 446 + 16 * i, 16);
        const std::uint8_t kind = p[4];
        const std::uint32_t first = le32(p, 8);
        const bool fat = kind == 0x01 || kind == 0x04 || kind == 0x06 || kind == 0x0B || kind == 0x0C || kind == 0x0E;
        std::string partitionError;
        // Partition starts are counted in 512-byte units here, whatever sector size the volume
        // states. The kind only selects candidates; Volume::at still checks the boot sector, and a
        // refused partition leads to the next one.
        if (fat && first != 0) volume = Volume::at(image, std::uint64_t{first} * 512, partitionError);
      }
    }
    if (!volume) return std::nullopt;
  }
  const FatType type = volume->type();
  // The folder called `name` in the folder at `cluster`, if any.
  const auto folder = [&](std::optional<std::uint32_t> cluster, std::string_view name) {
    std::optional<std::uint32_t> found;
    forEachNamed(*volume, cluster, type, [&](const Entry& e) {
      // A cluster below 2 holds no folder data, so such an entry is passed over and the search
      // goes on. The first match ends it.
      if (e.folder && sameAsciiName(e.name, name) && e.cluster >= 2) found = e.cluster;
      return !found;
    });
    return found;
  };

  FatCard card{{}, volume->capacityBytes(), volume->label()};
  std::uint64_t listedBytes = 0;
  const auto soundPad = folder(std::nullopt, "SOUND_PAD");
  for (int pad = 0; soundPad && pad < kPadCount; ++pad) {
    const auto padFolder = folder(*soundPad, "PAD" + std::to_string(pad + 1));
    // A missing pad folder leaves that pad's list empty and does not stop the others.
    if (!padFolder) continue;
    std::vector<Entry> found;
    forEachNamed(*volume, *padFolder, type, [&](const Entry& e) {
      if (!e.folder && isListedSoundName(e.name)) found.push_back(e);
      return true;
    });
    // Sorted before the cut, so the files kept are the first by name and not the first on disk.
    // The order is by byte value: B.wav comes before a.wav.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (found.size() > kMaxFilesPerPad) found.resize(kMaxFilesPerPad);
    auto& files = card.contents.pads[static_cast<std::size_t>(pad)];
    std::vector<std::uint8_t> header;
    for (const Entry& e : found) {
      header.resize(static_cast<std::size_t>(std::min<std::uint64_t>(e.size, kHeaderBytes)));
      // Shrinks the header to what could be read, so listedFile never sees filler bytes. An empty
      // file has no chain to follow.
      header.resize(e.size == 0 ? 0 : volume->readChain(e.cluster, header));
      files.push_back(listedFile(e.name, header, e.size));
      listedBytes += e.size;
    }
  }
  const std::uint64_t used = volume->usedClusters() * volume->clusterBytes();
  // Sizes come from folder entries and may claim more than the table marks as used; the test keeps
  // the unsigned difference from wrapping.
  card.contents.otherBytes = used > listedBytes ? used - listedBytes : 0;
  return card;
}

}  // namespace sim
