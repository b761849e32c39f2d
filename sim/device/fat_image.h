#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/device/audio_file.h"

namespace sim {

// The bytes of a card image, read at any offset: a file (FileImage) or memory (a test's
// image, the fuzzer's input). Implementations need not be thread-safe.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `into` with the bytes from `offset` on; false when they are not all there
  // (past the end, or a read error): `into` is then unspecified.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// An image held in memory.
class MemoryImage final : public ImageBytes {
 public:
  explicit MemoryImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;  // not owned
};

// An image file, read with pread as it is now (a USB card reader's host may have
// written it since it was opened). Only read.
class FileImage final : public ImageBytes {
 public:
  // None, with `error` set, when `path` is not a regular file that can be read.
  static std::optional<FileImage> open(const std::string& path, std::string& error);
  FileImage(FileImage&& other) noexcept;
  FileImage& operator=(FileImage&& other) noexcept;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;
  ~FileImage() override;

  std::uint64_t size() const override;
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  explicit FileImage(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A card read from its FAT file system, as the device reads it: the pads' files and
// their space, and the card's own.
struct FatCard {
  CardContents contents;       // otherBytes: every used cluster not a pad's listed file
  std::uint64_t capacityBytes;  // the data area: clusters × cluster size
  std::string label;            // the boot sector's volume label, trailing spaces cut
};

// The bounds on what one image may cost, whatever it claims.
inline constexpr std::size_t kFatMaxEntriesPerFolder = 65536;  // FAT's own limit for a folder
inline constexpr std::uint32_t kFatMaxClusterBytes = 256 * 1024;

// Reads the FAT12, FAT16 or FAT32 file system of `image` (the whole image, or the
// first FAT partition of its MBR) as the device does: the files of SOUND_PAD/PAD1 …
// PAD4 (folder names in any case, long file names in UTF-8; every *.wav in any case,
// not hidden by a leading dot, sorted by name, at most 16384 a pad), each read from
// its WAV header (a file whose header cannot be read counts as an unsupported sample
// format), and the used space counted from the allocation table.
//
// The image is not trusted: every field is checked before it is used, cluster chains
// end at the first cluster out of range and after as many links as the volume has
// clusters (so a loop ends), a folder is read up to kFatMaxEntriesPerFolder entries, a
// file up to kFatHeaderBytes; memory stays within a few clusters and the names listed.
// A broken folder or chain lists what could be read. None, with `error` set, when no
// FAT file system is there (no boot sector, impossible geometry, too small).
std::optional<FatCard> readFatCard(ImageBytes& image, std::string& error);

}  // namespace sim
