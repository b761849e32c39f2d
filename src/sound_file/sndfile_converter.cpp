/*
 * Turns a sound file into the device's WAV using libsndfile for reading and writing and libsoxr
 * for the rate. Probing and converting share one opening step, which checks the header and
 * describes the sound, so both refuse the same files. A conversion then follows its plan down one
 * of two paths: integer samples copied unchanged, or float samples mixed, resampled and quantized
 * as needed. Both paths feed one writer that counts the frames written. The verdicts on silence,
 * read errors and size come after the last block, and a failure once the output is being written
 * closes and removes it.
 */
#include "sound_file/sndfile_converter.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

namespace sound_file {
namespace {

// Frames read per pass. Cancellation is checked and progress reported once per block, so a larger
// value makes both coarser as well as the buffers bigger.
constexpr sf_count_t kBlockFrames = 4096;
// A frame count this large is no file's: the header lies or the length is unknown.
constexpr sf_count_t kMaxFrames = sf_count_t{1} << 40;

// unique_ptr does not call its deleter for a null pointer, so sf_close only ever gets an open
// file.
struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

// The names "Ogg Vorbis" and "Opus" are more than display text: speakersOf compares against them
// to pick the channel order, so the spellings must stay in step.
std::string formatName(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return "WAV";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_MPEG: return "MP3";
    case SF_FORMAT_OGG: return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "Opus" : "Ogg Vorbis";
    case SF_FORMAT_CAF: return "CAF";
    case SF_FORMAT_W64: return "W64";
    default: break;
  }
  // For other containers libsndfile is asked for its own name; the command needs no open file and
  // returns 0 on success.
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) == 0 && info.name != nullptr) return info.name;
  return "audio";
}

// How the input's samples are stored, from its sub-format.
void sampleKind(int format, SoundInfo& info) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: info.kind = SampleKind::integer, info.bits = 8; return;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16: info.kind = SampleKind::integer, info.bits = 16; return;
    case SF_FORMAT_ALAC_20: info.kind = SampleKind::integer, info.bits = 20; return;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24: info.kind = SampleKind::integer, info.bits = 24; return;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: info.kind = SampleKind::integer, info.bits = 32; return;
    case SF_FORMAT_FLOAT: info.kind = SampleKind::floating, info.bits = 32; return;
    case SF_FORMAT_DOUBLE: info.kind = SampleKind::floating, info.bits = 64; return;
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: info.kind = SampleKind::lossy, info.bits = 0; return;
    default:
      // A-law, µ-law, the ADPCMs, GSM…: they decode to 16-bit integers.
      info.kind = SampleKind::integer, info.bits = 16;
      return;
  }
}

struct Opened {
  SndfileHandle file;
  ProbeResult probe;
};

// The input's speakers: the channel map the file stores (WAVE_FORMAT_EXTENSIBLE, CAF…),
// else the order of its format.
std::vector<Speaker> speakersOf(SNDFILE* file, const SoundInfo& info) {
  // The format's usual order is the starting point and stands whenever the file stores no channel
  // map.
  const bool vorbisOrder = info.format == "Ogg Vorbis" || info.format == "Opus";
  std::vector<Speaker> speakers = defaultSpeakers(info.channels, vorbisOrder);
  std::vector<int> map(static_cast<std::size_t>(info.channels), SF_CHANNEL_MAP_INVALID);
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) != SF_TRUE) {
    return speakers;
  }
  for (std::size_t i = 0; i < map.size(); ++i) {
    switch (map[i]) {
      case SF_CHANNEL_MAP_LEFT:
      case SF_CHANNEL_MAP_FRONT_LEFT: speakers[i] = Speaker::frontLeft; break;
      case SF_CHANNEL_MAP_RIGHT:
      case SF_CHANNEL_MAP_FRONT_RIGHT: speakers[i] = Speaker::frontRight; break;
      case SF_CHANNEL_MAP_CENTER:
      case SF_CHANNEL_MAP_FRONT_CENTER:
      case SF_CHANNEL_MAP_MONO: speakers[i] = Speaker::centre; break;
      case SF_CHANNEL_MAP_LFE: speakers[i] = Speaker::lfe; break;
      case SF_CHANNEL_MAP_REAR_LEFT:
      // Left and right of centre are filed under the back speakers, which mixWeights sends at -3
      // dB into their own side.
      case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: speakers[i] = Speaker::backLeft; break;
      case SF_CHANNEL_MAP_REAR_RIGHT:
      case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: speakers[i] = Speaker::backRight; break;
      case SF_CHANNEL_MAP_SIDE_LEFT: speakers[i] = Speaker::sideLeft; break;
      case SF_CHANNEL_MAP_SIDE_RIGHT: speakers[i] = Speaker::sideRight; break;
      case SF_CHANNEL_MAP_REAR_CENTER: speakers[i] = Speaker::backCentre; break;
      // A stored position not listed here replaces the default guess, and mixWeights then places
      // the channel by its index.
      default: speakers[i] = Speaker::unknown; break;
    }
  }
  return speakers;
}

// Sets probe.info only once every check has passed, which is what convert() tests. The channel and
// rate checks must precede planConversion, which divides by the rate and requires both to be
// positive. A refused sound may still carry an open file; the handle closes it.
Opened open(const std::filesystem::path& input) {
  Opened opened;
  std::error_code error;
  // A pipe or a device would block the reader, a folder is no sound.
  if (!std::filesystem::is_regular_file(input, error)) {
    opened.probe.problem = SoundProblem::unreadable;
    opened.probe.detail = std::filesystem::exists(input, error) ? "not a file" : "no such file";
    return opened;
  }
  SF_INFO info{};
  opened.file.reset(sf_open(input.c_str(), SFM_READ, &info));
  if (!opened.file) {
    opened.probe.problem = SoundProblem::unreadable;
    // Without a handle, sf_strerror gives the reason the last open failed.
    opened.probe.detail = sf_strerror(nullptr);
    return opened;
  }
  if (info.channels < 1 || info.channels > kMaxInputChannels) {
    opened.probe.problem = SoundProblem::unreadable;
    opened.probe.detail = std::to_string(info.channels) + " channels";
    return opened;
  }
  if (info.samplerate < kMinInputRate || info.samplerate > kMaxInputRate) {
    opened.probe.problem = SoundProblem::unreadable;
    opened.probe.detail = "a sample rate of " + std::to_string(info.samplerate) + " Hz";
    return opened;
  }
  if (info.frames >= kMaxFrames) {
    opened.probe.problem = SoundProblem::unreadable;
    opened.probe.detail = "its length is unknown";
    return opened;
  }
  if (info.frames <= 0) {
    opened.probe.problem = SoundProblem::empty;
    return opened;
  }
  SoundInfo sound;
  sound.format = formatName(info.format);
  sound.sampleRate = info.samplerate;
  sound.channels = info.channels;
  sound.frames = info.frames;
  sampleKind(info.format, sound);
  // Refuses an oversized result before any conversion work. At 48 kHz, 16-bit stereo takes 4 bytes
  // a frame, so the limit is reached after about 1.07 billion frames, roughly 6.2 hours.
  if (planConversion(sound).bytes > kMaxOutputBytes) {
    opened.probe.problem = SoundProblem::tooLong;
    return opened;
  }
  opened.probe.info = sound;
  return opened;
}

// The dither's noise: triangular (the sum of two uniform values), one step of the
// output wide each way, from a fixed seed.
class TriangularNoise {
 public:
  // Each uniform value lies in [0, 1), so the sum less 1 lies in [-1, 1) and is centred on zero.
  double next() { return uniform() + uniform() - 1.0; }

 private:
  // A xorshift generator: a zero state would stay zero for good, so the seed must not be 0. The
  // top 53 bits, as many as a double holds exactly, are scaled by 2^-53 into [0, 1).
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Float samples to `bits`-bit integers, left-justified in 32 bits as libsndfile's int
// calls take them; rounded, with dither when asked, clipped.
class Quantizer {
 public:
  // For 16 bits the scale is 32768 and the shift 16: a sample of 0.5 becomes 16384, then 16384 *
  // 65536 = 1073741824 in the 32-bit result.
  Quantizer(int bits, bool dither) : scale_(std::ldexp(1.0, bits - 1)), shift_(32 - bits), dither_(dither) {}
  int convert(float sample) {
    double value = static_cast<double>(sample) * scale_;
    if (dither_) value += noise_.next();
    const double rounded = std::floor(value + 0.5);
    // Clipping comes after the dither and the rounding, since either can push a value past full
    // scale. At 16 bits, 1.0 gives 32768 and is held at 32767.
    const double clipped = std::clamp(rounded, -scale_, scale_ - 1);
    // Multiplying in 64 bits keeps the lowest value in range: -32768 * 65536 is exactly the
    // smallest 32-bit int.
    return static_cast<int>(static_cast<std::int64_t>(clipped) * (std::int64_t{1} << shift_));
  }

 private:
  double scale_;
  int shift_;
  bool dither_;
  TriangularNoise noise_;
};

// Borrows the file and the frame counter, so both must outlive it. The quantizer's noise carries
// on from block to block instead of restarting with each one.
class Writer {
 public:
  Writer(SNDFILE* file, const ConversionPlan& plan, std::uint64_t& frames)
      : file_(file), channels_(plan.channels), quantizer_(plan.bits, plan.dither), frames_(frames) {}

  // Writes `count` frames of interleaved float samples; false when the file refused them.
  bool writeFloat(const float* samples, std::size_t count) {
    ints_.resize(count * static_cast<std::size_t>(channels_));
    for (std::size_t i = 0; i < ints_.size(); ++i) ints_[i] = quantizer_.convert(samples[i]);
    return writeInt(ints_.data(), count);
  }
  bool writeInt(const int* samples, std::size_t count) {
    const auto frames = static_cast<sf_count_t>(count);
    // A short write counts as a failure, and its frames are not added to the total.
    if (sf_writef_int(file_, samples, frames) != frames) return false;
    frames_ += count;
    return true;
  }

 private:
  SNDFILE* file_;
  int channels_;
  Quantizer quantizer_;
  std::uint64_t& frames_;
  std::vector<int> ints_;
};

}  // namespace

std::vector<Speaker> defaultSpeakers(int channels, bool vorbisOrder) {
  using enum Speaker;
  static const std::vector<std::vector<Speaker>> kWav{
      {},
      {frontLeft},
      {frontLeft, frontRight},
      {frontLeft, frontRight, centre},
      {frontLeft, frontRight, backLeft, backRight},
      {frontLeft, frontRight, centre, backLeft, backRight},
      {frontLeft, frontRight, centre, lfe, backLeft, backRight},
      {frontLeft, frontRight, centre, lfe, backCentre, sideLeft, sideRight},
      {frontLeft, frontRight, centre, lfe, backLeft, backRight, sideLeft, sideRight},
  };
  static const std::vector<std::vector<Speaker>> kVorbis{
      {},
      {frontLeft},
      {frontLeft, frontRight},
      {frontLeft, centre, frontRight},
      {frontLeft, frontRight, backLeft, backRight},
      {frontLeft, centre, frontRight, backLeft, backRight},
      {frontLeft, centre, frontRight, backLeft, backRight, lfe},
      {frontLeft, centre, frontRight, sideLeft, sideRight, backCentre, lfe},
      {frontLeft, centre, frontRight, sideLeft, sideRight, backLeft, backRight, lfe},
  };
  // The tables are indexed by channel count, with an empty entry for 0; these two checks keep the
  // index between 1 and 8.
  if (channels < 1) return {};
  if (channels > 8) return std::vector<Speaker>(static_cast<std::size_t>(channels), unknown);
  return (vorbisOrder ? kVorbis : kWav)[static_cast<std::size_t>(channels)];
}

// Both sides are divided by the larger sum, which keeps the balance between them. For front left
// and right, centre, LFE, back left and right, each side sums to 1 + 0.707 + 0.707 = 2.414, so the
// fronts end at 0.414, the centre and backs at 0.293 and the LFE at 0.
std::vector<MixWeights> mixWeights(const std::vector<Speaker>& speakers) {
  constexpr double a = 0.70710678118654752;
  std::vector<MixWeights> weights;
  double left = 0;
  double right = 0;
  for (std::size_t i = 0; i < speakers.size(); ++i) {
    MixWeights w{0, 0};
    switch (speakers[i]) {
      case Speaker::frontLeft: w = {1, 0}; break;
      case Speaker::frontRight: w = {0, 1}; break;
      case Speaker::centre: w = {a, a}; break;
      case Speaker::backLeft:
      case Speaker::sideLeft: w = {a, 0}; break;
      case Speaker::backRight:
      case Speaker::sideRight: w = {0, a}; break;
      case Speaker::backCentre: w = {0.5, 0.5}; break;
      case Speaker::lfe: break;
      case Speaker::unknown: w = i % 2 == 0 ? MixWeights{1, 0} : MixWeights{0, 1}; break;
    }
    left += w.left;
    right += w.right;
    weights.push_back(w);
  }
  const double most = std::max(left, right);
  // With nothing but LFE channels both sums are 0, and the weights stay 0 instead of being divided
  // by it.
  if (most > 0) {
    for (auto& w : weights) w = {w.left / most, w.right / most};
  }
  return weights;
}

ProbeResult SndfileSoundConverter::probe(const std::filesystem::path& input) { return open(input).probe; }

ConversionResult SndfileSoundConverter::convert(const std::filesystem::path& input,
                                                const std::filesystem::path& output, core::JobControl& control) {
  ConversionResult result;
  Opened opened = open(input);
  if (!opened.probe.info) {
    result.problem = opened.probe.problem;
    result.detail = opened.probe.detail;
    return result;
  }
  const SoundInfo info = *opened.probe.info;
  result.input = info;
  ConversionPlan plan = planConversion(info);

  SF_INFO outInfo{};
  outInfo.samplerate = kDeviceSampleRate;
  outInfo.channels = plan.channels;
  outInfo.format = SF_FORMAT_WAV | (plan.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  SndfileHandle out(sf_open(output.c_str(), SFM_WRITE, &outInfo));
  // The output is closed before it is removed, because some systems refuse to delete an open file.
  // The detail is taken as a string, so text from sf_strerror(out.get()) is copied before the
  // handle it came from is closed.
  const auto failWith = [&](SoundProblem problem, std::string detail) {
    out.reset();
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    result.problem = problem;
    result.detail = std::move(detail);
    return result;
  };
  if (!out) return failWith(SoundProblem::writeFailed, sf_strerror(nullptr));

  std::uint64_t written = 0;
  Writer writer(out.get(), plan, written);
  const auto inChannels = static_cast<std::size_t>(info.channels);
  const auto outChannels = static_cast<std::size_t>(plan.channels);
  std::int64_t read = 0;
  double peak = 0;
  const auto reportProgress = [&] {
    // open() has refused a frame count of 0, so the division is sound; the cap covers files that
    // decode to more frames than their header says.
    control.progress(std::min(1.0, static_cast<double>(read) / static_cast<double>(info.frames)));
  };

  // No dither means same rate, same channel count and enough output bits, so a block read can be
  // written back as it is.
  if (!plan.dither) {
    // The input's own samples: 8, 16 and 24-bit integers are exact in 32 bits.
    std::vector<int> block(static_cast<std::size_t>(kBlockFrames) * inChannels);
    for (;;) {
      if (control.cancelled()) return failWith(SoundProblem::cancelled, {});
      const sf_count_t got = sf_readf_int(opened.file.get(), block.data(), kBlockFrames);
      // Both the end of the file and a read error end the loop; sf_error tells them apart
      // afterwards.
      if (got <= 0) break;
      const auto samples = static_cast<std::size_t>(got) * inChannels;
      for (std::size_t i = 0; i < samples; ++i) {
        // The value becomes a double before abs, as the smallest int has no positive counterpart.
        // Samples are left-justified, so dividing by 2^31 gives the 0 to 1 scale at any bit depth.
        peak = std::max(peak, std::abs(static_cast<double>(block[i])) * 0x1.0p-31);
      }
      if (!writer.writeInt(block.data(), static_cast<std::size_t>(got))) {
        return failWith(SoundProblem::writeFailed, sf_strerror(out.get()));
      }
      read += got;
      reportProgress();
    }
  } else {
    // The resampler works on the plan's channels, after any mixing down, so it handles two at
    // most.
    SoxrHandle resampler;
    if (plan.resample) {
      const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
      const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
      soxr_error_t error = nullptr;
      resampler.reset(soxr_create(info.sampleRate, kDeviceSampleRate, static_cast<unsigned>(plan.channels), &error,
                                  &io, &quality, nullptr));
      if (error != nullptr || !resampler) return failWith(SoundProblem::writeFailed, error != nullptr ? error : "");
    }
    std::vector<float> in(static_cast<std::size_t>(kBlockFrames) * inChannels);
    std::vector<float> mixed(static_cast<std::size_t>(kBlockFrames) * outChannels);
    // Room for one block's result plus a margin: from 44.1 kHz, 4096 frames become 4458.2, rounded
    // up to 4459, plus 1024 makes 5483. The loop below copes if a call fills it.
    const auto resampledFrames =
        static_cast<std::size_t>(std::ceil(static_cast<double>(kBlockFrames) * kDeviceSampleRate / info.sampleRate)) +
        1024;
    std::vector<float> resampled(resampledFrames * outChannels);
    const std::vector<MixWeights> weights = mixWeights(speakersOf(opened.file.get(), info));

    // Resamples `count` mixed frames (none: the end of the input) and writes the result.
    const auto resampleAndWrite = [&](const float* frames, std::size_t count) -> bool {
      std::size_t offset = 0;
      do {
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            soxr_process(resampler.get(), frames == nullptr ? nullptr : frames + offset * outChannels,
                         count - offset, &used, resampled.data(), resampledFrames, &made);
        if (error != nullptr) return false;
        if (made > 0 && !writer.writeFloat(resampled.data(), made)) return false;
        offset += used;
        // At the end, until the resampler has given everything it holds.
        if (frames == nullptr && made == 0) return true;
      } while (frames == nullptr || offset < count);
      return true;
    };

    for (;;) {
      if (control.cancelled()) return failWith(SoundProblem::cancelled, {});
      const sf_count_t got = sf_readf_float(opened.file.get(), in.data(), kBlockFrames);
      if (got <= 0) break;
      const auto frames = static_cast<std::size_t>(got);
      // The peak is measured on the input's channels before mixing, so the silence check judges
      // the source and not the mix.
      for (std::size_t i = 0; i < frames * inChannels; ++i) peak = std::max(peak, std::abs(static_cast<double>(in[i])));
      const float* ready = in.data();
      if (plan.mixDown) {
        for (std::size_t f = 0; f < frames; ++f) {
          double left = 0;
          double right = 0;
          for (std::size_t c = 0; c < inChannels; ++c) {
            left += in[f * inChannels + c] * weights[c].left;
            right += in[f * inChannels + c] * weights[c].right;
          }
          // The fixed stride of 2 relies on planConversion setting two channels whenever it asks
          // for a mix down.
          mixed[f * 2] = static_cast<float>(left);
          mixed[f * 2 + 1] = static_cast<float>(right);
        }
        ready = mixed.data();
      }
      const bool ok = plan.resample ? resampleAndWrite(ready, frames) : writer.writeFloat(ready, frames);
      if (!ok) return failWith(SoundProblem::writeFailed, sf_strerror(out.get()));
      read += got;
      reportProgress();
    }
    // The resampler still holds frames after the last block; without this flush the end of the
    // sound would be missing.
    if (plan.resample && !resampleAndWrite(nullptr, 0)) {
      return failWith(SoundProblem::writeFailed, sf_strerror(out.get()));
    }
  }

  // Stored before the checks, so a result refused as silent still carries its peak.
  result.peak = peak;
  if (read == 0) return failWith(SoundProblem::empty, {});
  // A single 16-bit step, 1/32768, is above the limit and passes. In 24 bits a peak of 127 steps
  // is silent, while 128 steps equal the limit and pass.
  if (peak < kSilencePeak) return failWith(SoundProblem::silent, {});
  if (sf_error(opened.file.get()) != SF_ERR_NO_ERROR) {
    return failWith(SoundProblem::unreadable, sf_strerror(opened.file.get()));
  }
  if (const int error = sf_error(out.get()); error != SF_ERR_NO_ERROR) {
    return failWith(SoundProblem::writeFailed, sf_error_number(error));
  }
  // Closing completes the file, so its size is read only after this. From here errors come from
  // the filesystem, as the handle is gone.
  out.reset();
  std::error_code sizeError;
  const std::uintmax_t bytes = std::filesystem::file_size(output, sizeError);
  if (sizeError) return failWith(SoundProblem::writeFailed, sizeError.message());
  // Checked again on the real size, since the earlier estimate rested on the header's frame count.
  if (bytes > kMaxOutputBytes) return failWith(SoundProblem::tooLong, {});
  plan.frames = static_cast<std::int64_t>(written);
  plan.bytes = bytes;
  result.plan = plan;
  // The frames read may fall short of the header's count, so completion is reported explicitly.
  control.progress(1.0);
  return result;
}

}  // namespace sound_file
