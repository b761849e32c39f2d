#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device/timeline.h"

namespace sim {

inline constexpr int kPadCount = 4;
// The files the device lists for one pad: the protocol's file index has 14 bits.
inline constexpr std::size_t kMaxFilesPerPad = 16384;
// What the device reads of each file for its header.
inline constexpr std::size_t kHeaderBytes = 64 * 1024;

// An audio file on the SD card, as the device sees it: its name (UTF-8, as listed)
// and what the device reads from its header.
struct AudioFile {
  std::string name;
  int sampleRate = 48000;
  int bitsPerSample = 24;
  bool floatingPoint = false;
  int channels = 2;
  Millis lengthMs = 1000;
  std::uint64_t sizeBytes = 0;

  bool operator==(const AudioFile&) const = default;
};

// Why a pad cannot play a file. The device plays 48 kHz files of 16 or 24-bit integer
// or 32-bit float samples, mono or stereo; it offers to resample 44.1 kHz and 96 kHz
// files and refuses every other file with the device error of its problem.
enum class FileProblem { none, needsResampling, unsupportedSampleRate, unsupportedSampleFormat, unsupportedChannelCount };

FileProblem problemOf(const AudioFile& file);

// The device error a pad assignment of such a file raises: 6 (the resample question),
// 7, 8 or 9; 0 for a playable file.
int errorCodeOf(FileProblem problem);

// The same file converted to 48 kHz: the rate, and the size for the new rate.
AudioFile resampledTo48k(const AudioFile& file);

// What a card holds: the files of each pad's folder SOUND_PAD/PAD<n> (n = pad + 1),
// sorted by name, and the bytes taken by everything else (recordings).
struct CardContents {
  std::array<std::vector<AudioFile>, kPadCount> pads;
  std::uint64_t otherBytes = 0;

  std::uint64_t usedBytes() const;
};

// The card the simulator ships with, no folder needed: playable files, one name
// beyond ASCII ("Café Crème.wav") and one beyond the basic plane ("🥁 Drum Roll.wav"),
// two files that need resampling (pad 1) and one of each unplayable kind (pad 2);
// pad 3 has none.
CardContents builtInCardContents();

// The files of a card folder: every *.wav (any case, not hidden) of
// <root>/SOUND_PAD/PAD1 … PAD4, sorted by name, read from their headers (a file
// whose header cannot be read counts as an unsupported sample format). A name that is
// not UTF-8 gets U+FFFD for its bad bytes, as the device would show it. At most 16384
// files per pad (the protocol's file index has 14 bits). The files are only read.
// None, with `error` set, when `root` is not a folder.
std::optional<CardContents> scanCardFolder(const std::filesystem::path& root, std::string& error);

// What is wrong with `root` as a card folder although it can be scanned, for a warning:
// it holds no SOUND_PAD folder (so the card is empty), most likely because the folder
// given is SOUND_PAD itself or one of its PAD folders. None when it looks right.
std::optional<std::string> cardFolderWarning(const std::filesystem::path& root);

// Whether the device lists a file of this name: *.wav in any case, not hidden by a
// leading dot.
bool isListedSoundName(std::string_view name);

// A file as the device lists it: its name (made valid UTF-8, U+FFFD for bad bytes, as
// the device shows it), `fileSize`, and what `header` (the start of the file) says; a
// file whose header cannot be read counts as an unsupported sample format.
AudioFile listedFile(std::string_view name, std::span<const std::uint8_t> header, std::uint64_t fileSize);

// The file described by a WAV (RIFF/WAVE) header, or none when `header` is not one.
// `header` is the start of the file, `fileSize` its full size (the length comes from
// the data chunk's size, cut at the end of the file).
std::optional<AudioFile> readWavHeader(std::span<const std::uint8_t> header, std::uint64_t fileSize);

}  // namespace sim
