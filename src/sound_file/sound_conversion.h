#pragma once

// A sound from this computer made into a file the device plays without asking: a WAV at
// 48 kHz, mono or stereo, 16 or 24-bit integer samples. What the conversion does is
// planned from the input's header alone (planConversion), so the size of the result is
// known before anything is converted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/worker.h"

namespace sound_file {

inline constexpr int kDeviceSampleRate = 48000;
// The size of the header the converter writes before the samples (a plain WAV, no
// other chunks).
inline constexpr std::uint64_t kWavHeaderBytes = 44;
// The largest file the card takes (FAT32) and a WAV's sizes can say.
inline constexpr std::uint64_t kMaxOutputBytes = 0xFFFF'FFFFull;
// Inputs the converter refuses to open as a sound: more channels than any audio file
// a user meets, rates outside what any format stores.
inline constexpr int kMaxInputChannels = 64;
inline constexpr int kMinInputRate = 1000;
inline constexpr int kMaxInputRate = 768000;

// How the input stores its samples.
enum class SampleKind {
  integer,   // PCM (or a codec that decodes to integers exactly, FLAC, ADPCM…) of `bits`
  floating,  // 32 or 64-bit float
  lossy,     // Ogg Vorbis, Opus, MP3: decoded to float, no bit depth of their own
};

// What an audio file's header says.
struct SoundInfo {
  std::string format;  // "WAV", "AIFF", "FLAC", "Ogg Vorbis", "Opus", "MP3", …
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;  // for MP3 the decoder's count, which may be off by a frame
  SampleKind kind = SampleKind::integer;
  int bits = 0;  // integer: 8 to 32; floating: 32 or 64; lossy: 0
  friend bool operator==(const SoundInfo&, const SoundInfo&) = default;
};

// What the conversion makes of a sound.
struct ConversionPlan {
  int channels = 0;          // 1 or 2: more channels are mixed down to stereo
  int bits = 0;              // 16 or 24
  bool resample = false;     // the input is not at 48 kHz
  bool mixDown = false;      // more than 2 channels
  bool dither = false;       // the output's samples are not the input's exact values
  std::int64_t frames = 0;   // at 48 kHz
  std::uint64_t bytes = 0;   // the WAV file, header included
  friend bool operator==(const ConversionPlan&, const ConversionPlan&) = default;
};

// The plan for `info`: the input's channel count (mono or stereo; more become stereo)
// and bit depth (8 becomes 16; 16 and 24 stay; 32-bit, float and lossy become 24),
// resampled to 48 kHz when it is not at that rate. Dither is added where the result is
// not the input's exact samples (resampled, mixed down or fewer bits); a 48 kHz mono or
// stereo file of 8, 16 or 24 bits is copied sample for sample.
// REQUIRES: info.sampleRate > 0, info.channels > 0.
ConversionPlan planConversion(const SoundInfo& info);

// Why a sound cannot be used, or why its conversion stopped.
enum class SoundProblem {
  none,
  unreadable,   // not an audio file this computer reads, or damaged
  empty,        // no samples at all
  silent,       // every sample is (nearly) zero
  tooLong,      // the result would be larger than the card's largest file
  writeFailed,  // the result could not be written on this computer
  cancelled,
};

struct ProbeResult {
  std::optional<SoundInfo> info;        // none when `problem` says why
  SoundProblem problem = SoundProblem::none;
  std::string detail;                   // the reader's own words, for the log and the user
};

struct ConversionResult {
  SoundProblem problem = SoundProblem::none;
  std::string detail;
  std::optional<SoundInfo> input;
  ConversionPlan plan;      // frames and bytes as written
  double peak = 0;          // of the input, 0 to 1
};

// Reads sounds and writes the device's WAV files. Blocking: called on a worker's
// thread, one call at a time. Implementations: SndfileSoundConverter (libsndfile and
// libsoxr), FakeSoundConverter (tests).
class SoundConverter {
 public:
  virtual ~SoundConverter() = default;
  // The header of the file at `input`: none with the problem when it is no sound this
  // computer reads, has no samples, or would not fit in a file on the card.
  virtual ProbeResult probe(const std::filesystem::path& input) = 0;
  // Writes the converted sound to `output` (replaced if it exists), reporting progress
  // to `control` and stopping when it is cancelled. On any problem, cancellation
  // included, `output` is removed again.
  virtual ConversionResult convert(const std::filesystem::path& input, const std::filesystem::path& output,
                                   core::JobControl& control) = 0;
};

// The text of a problem for the user, without the reader's detail.
std::string problemText(SoundProblem problem);

}  // namespace sound_file
