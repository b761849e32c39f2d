/*
 * Writes half-second sine tones with libsndfile in many formats, has the converter turn them into
 * 48 kHz WAV files, and measures the results for size, length, level and pitch. Each test that
 * touches files makes its own temporary folder, creates its input there and passes a Control that
 * records progress or asks for cancellation. Inputs that are refused and conversions that are
 * cancelled must name their problem and leave no output file. The last tests check the conversion
 * plan and the mix-down weights by arithmetic alone, without files. The tone's constants feed both
 * the generator and the expected values, so changing one moves both sides together.
 */
#include "sound_file/sndfile_converter.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// LeakSanitizer's own suppressions for this program: libvorbisenc keeps part of the
// encoder setup of a surround file it writes (vorbis_encode_setup_init, an open leak of
// libvorbis, not of the editor, which only reads sounds); the table writes a 5.1 Ogg
// Vorbis file with libsndfile to read it back.
extern "C" const char* __lsan_default_suppressions();
// The sanitizer's runtime finds this function by its unmangled name, so the C linkage has to stay.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace sound_file {
namespace {

namespace fs = std::filesystem;

// A 440 Hz tone of 0.5 s has 220 periods and so about 440 sign changes, and its RMS is 0.5 /
// sqrt(2), about 0.354. The checks on the output derive their targets from these three values.
constexpr double kToneHz = 440;
constexpr double kSeconds = 0.5;
constexpr double kAmplitude = 0.5;

// Counts the progress reports and turns cancelled once `cancelAfter` of them have come in. The
// count moves only in progress(), so asking cancelled() repeatedly changes nothing. A negative
// limit, the default, means the job is never cancelled; 0 would cancel it before the first report.
class Control final : public core::JobControl {
 public:
  explicit Control(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}
  bool cancelled() const override { return cancelAfter_ >= 0 && calls_ >= cancelAfter_; }
  void progress(double fraction) override {
    ++calls_;
    last_ = fraction;
  }
  double last() const { return last_; }

 private:
  int cancelAfter_;
  int calls_ = 0;
  // Lies outside the range of a fraction, so a conversion that reports no progress cannot pass the
  // check for a final 1.0.
  double last_ = -1;
};

// A temporary folder that lives as long as the object. The name depends on the process id only, so
// two of these alive at once in one process would share a folder, and the first to go would delete
// the other's files.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("mirel-sound-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Folder() {
    // With an error code remove_all reports a failure instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A file of `format` holding the tone on every channel, `amplitude` high.
fs::path writeTone(const fs::path& path, int format, int rate, int channels, double amplitude = kAmplitude) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  // EXPECT_NE records the failure but does not stop, so the null handle must not reach the calls
  // below.
  if (file == nullptr) return path;
  const auto frames = static_cast<std::size_t>(rate * kSeconds);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    const auto value = static_cast<float>(amplitude * std::sin(2 * M_PI * kToneHz * static_cast<double>(f) / rate));
    // Samples are interleaved: in a stereo file, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
    // All channels carry the same value, which is why a mix-down whose weights add up to 1 must
    // keep the level.
    for (int c = 0; c < channels; ++c) samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
  }
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
  return path;
}

// One sound file in memory, read twice: as floats scaled to full scale 1.0 for measuring, and as
// integers for comparing sample by sample.
struct Read {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
  // libsndfile puts narrower samples in the top bits of the int, so an 8-bit 0x40 and a 16-bit
  // 0x4000 both read as 0x40000000. That lets files of different widths be compared for equality.
  std::vector<int> ints;
};

Read readAll(const fs::path& path) {
  Read read;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (file == nullptr) return read;
  read.samples.resize(static_cast<std::size_t>(read.info.frames * read.info.channels));
  sf_readf_float(file, read.samples.data(), read.info.frames);
  // The float read left the position at the end; without going back, the integer read would get no
  // frames and leave zeros.
  sf_seek(file, 0, SEEK_SET);
  read.ints.resize(read.samples.size());
  sf_readf_int(file, read.ints.data(), read.info.frames);
  sf_close(file);
  return read;
}

double rms(const Read& read, int channel) {
  double sum = 0;
  const auto channels = static_cast<std::size_t>(read.info.channels);
  // Starts at the channel's own first sample and steps over whole frames, so the other channels do
  // not enter the sum.
  for (std::size_t i = static_cast<std::size_t>(channel); i < read.samples.size(); i += channels) {
    sum += read.samples[i] * read.samples[i];
  }
  return std::sqrt(sum / static_cast<double>(read.info.frames));
}

// Sign changes of one channel: twice the tone's frequency per second, whatever the rate.
int crossings(const Read& read, int channel) {
  int count = 0;
  const auto channels = static_cast<std::size_t>(read.info.channels);
  float before = 0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < read.samples.size(); i += channels) {
    const float now = read.samples[i];
    // A zero is skipped and `before` keeps its value, so 0.2, 0, -0.1 counts as one crossing and
    // not as none or two.
    if (now == 0) continue;
    // `before` is 0 until the first non-zero sample, which has nothing to be compared with.
    if (before != 0 && (before < 0) != (now < 0)) ++count;
    before = now;
  }
  return count;
}

// One input and what its output must be. The name also serves as the file name and the test's
// name, so it must be unique and hold letters and digits only.
struct ConversionCase {
  const char* name;
  int format;
  int rate;
  int channels;
  int outChannels;
  int outBits;
  bool lossy;  // the codec's own delay and padding change the length a little
  bool exact;  // the output holds the input's very samples
};

class ConvertsToTheDevicesWav : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertsToTheDevicesWav, HeaderLengthLevelAndPitch) {
  const ConversionCase& c = GetParam();
  Folder folder;
  // The extension is .in for all formats, so the converter has to tell the format from the
  // content.
  const fs::path input = writeTone(folder / (std::string(c.name) + ".in"), c.format, c.rate, c.channels);
  const fs::path output = folder / "out.wav";
  SndfileSoundConverter converter;
  Control control;

  const ProbeResult probed = converter.probe(input);
  // Stops here on failure because the info is dereferenced further down.
  ASSERT_TRUE(probed.info) << probed.detail;
  const ConversionResult result = converter.convert(input, output, control);
  ASSERT_EQ(result.problem, SoundProblem::none) << result.detail;

  const Read out = readAll(output);
  EXPECT_EQ(out.info.samplerate, 48000);
  EXPECT_EQ(out.info.channels, c.outChannels);
  EXPECT_EQ(out.info.format, SF_FORMAT_WAV | (c.outBits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24));
  // A plain WAV: the header and the samples, nothing else; the plan said its size.
  EXPECT_EQ(fs::file_size(output), 44 + static_cast<std::uint64_t>(out.info.frames) * static_cast<std::uint64_t>(c.outChannels) *
                                            static_cast<std::uint64_t>(c.outBits / 8));
  // Half a second of 16-bit mono is 24000 frames, so 44 + 24000 * 2 = 48044 bytes.
  EXPECT_EQ(result.plan.bytes, fs::file_size(output));
  EXPECT_EQ(result.plan.frames, out.info.frames);
  const double expectedFrames = 48000 * kSeconds;
  // Lossless inputs may be off by 2 frames from the expected 24000, for rounding in the
  // resampling; lossy ones by 8 percent, 1920 frames.
  EXPECT_NEAR(static_cast<double>(out.info.frames), expectedFrames, c.lossy ? 0.08 * expectedFrames : 2);
  // For lossless rows the plan made from the probed header alone must already give the final frame
  // count. Lossy rows compare the expression with itself and so are exempt.
  EXPECT_EQ(planConversion(*probed.info).frames, c.lossy ? planConversion(*probed.info).frames : result.plan.frames);
  for (int channel = 0; channel < c.outChannels; ++channel) {
    EXPECT_NEAR(rms(out, channel), kAmplitude / std::sqrt(2.0), 0.15 * kAmplitude) << "channel " << channel;
    // Allows 3 percent, about 13 crossings around 440.
    EXPECT_NEAR(crossings(out, channel), 2 * kToneHz * kSeconds, 0.03 * 2 * kToneHz * kSeconds) << "channel " << channel;
  }
  EXPECT_DOUBLE_EQ(control.last(), 1.0);
  // Equality can be asked only where nothing is resampled, mixed, dithered or narrowed.
  if (c.exact) {
    const Read in = readAll(input);
    EXPECT_EQ(out.ints, in.ints) << "the samples were changed";
  }
}

// `exact` is set on the rows with 48000 Hz, one or two channels and integer samples of at most 24
// bits. Integer inputs of 8 or 16 bits give 16-bit output and the rest 24; six channels become
// two.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertsToTheDevicesWav,
    ::testing::Values(
        ConversionCase{"Wav44k16Mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1, 16, false, false},
        ConversionCase{"Wav48k16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 2, 16, false, true},
        ConversionCase{"Wav48k8Mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 48000, 1, 1, 16, false, true},
        ConversionCase{"Wav96k24Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 2, 2, 24, false, false},
        ConversionCase{"Wav48k32IntStereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 2, 2, 24, false, false},
        ConversionCase{"Wav48kFloatMono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 1, 24, false, false},
        ConversionCase{"Wav44kFloat51", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 6, 2, 24, false, false},
        ConversionCase{"Wav96k16Surround51", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 96000, 6, 2, 16, false, false},
        ConversionCase{"Aiff44k16Stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 2, 16, false, false},
        ConversionCase{"Aiff96k24Mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 96000, 1, 1, 24, false, false},
        ConversionCase{"Aiff48kFloatStereo", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 48000, 2, 2, 24, false, false},
        ConversionCase{"Flac44k16Stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 2, 16, false, false},
        ConversionCase{"Flac48k24Mono", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1, 1, 24, false, true},
        ConversionCase{"Flac96k24Surround51", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 6, 2, 24, false, false},
        ConversionCase{"Vorbis44kStereo", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 2, 24, true, false},
        ConversionCase{"Vorbis48kSurround51", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 6, 2, 24, true, false},
        ConversionCase{"Opus48kMono", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 1, 24, true, false},
        ConversionCase{"Opus48kStereo", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 2, 24, true, false},
        ConversionCase{"Mp344kStereo", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 2, 24, true, false},
        ConversionCase{"Mp348kMono", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 1, 1, 24, true, false}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusalCase {
  const char* name;
  // Called with the test's own folder when the test runs, since that folder does not exist yet
  // while the table is built.
  std::function<fs::path(const Folder&)> make;
  SoundProblem problem;
};

class RefusesWhatIsNoSound : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusesWhatIsNoSound, WithTheProblemAndNoOutputLeft) {
  Folder folder;
  const fs::path input = GetParam().make(folder);
  const fs::path output = folder / "out.wav";
  SndfileSoundConverter converter;
  Control control;
  const ConversionResult result = converter.convert(input, output, control);
  EXPECT_EQ(result.problem, GetParam().problem) << result.detail;
  EXPECT_FALSE(fs::exists(output));
  const ProbeResult probed = converter.probe(input);
  // Silence shows in the samples and not in the header, so for silent files the probe's answer is
  // left open.
  if (GetParam().problem != SoundProblem::silent) {
    EXPECT_FALSE(probed.info);
    EXPECT_EQ(probed.problem, GetParam().problem);
  }
}

fs::path text(const Folder& folder, const std::string& name, const std::string& content) {
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before the path is returned.
  std::ofstream(folder / name) << content;
  return folder / name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusesWhatIsNoSound,
    ::testing::Values(
        RefusalCase{"Missing", [](const Folder& f) { return f / "missing.wav"; }, SoundProblem::unreadable},
        RefusalCase{"Text", [](const Folder& f) { return text(f, "notes.wav", "not a sound at all\n"); },
                    SoundProblem::unreadable},
        RefusalCase{"ZeroBytes", [](const Folder& f) { return text(f, "zero.flac", ""); }, SoundProblem::unreadable},
        RefusalCase{"Folder", [](const Folder& f) { fs::create_directories(f / "dir.wav"); return f / "dir.wav"; },
                    SoundProblem::unreadable},
        RefusalCase{"NoSamples",
                    [](const Folder& f) {
                      // Opened and closed without a write, the file has a valid header for 48000
                      // Hz stereo and zero frames.
                      SF_INFO header{0, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
                      sf_close(sf_open((f / "empty.wav").c_str(), SFM_WRITE, &header));
                      return f / "empty.wav";
                    },
                    SoundProblem::empty},
        RefusalCase{"Silent",
                    [](const Folder& f) { return writeTone(f / "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 0); },
                    SoundProblem::silent},
        RefusalCase{"SilentBelowA16BitStep",
                    [](const Folder& f) {
                      // The peak of 0.000001 is far below a 16-bit step, 1/32768 or about 0.00003,
                      // yet the floats are not zero: silence is judged by a threshold.
                      return writeTone(f / "hiss.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 1e-6);
                    },
                    SoundProblem::silent}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SoundConversion, ACancelledConversionStopsAndLeavesNoOutput) {
  Folder folder;
  const fs::path input = writeTone(folder / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
  const fs::path output = folder / "out.wav";
  SndfileSoundConverter converter;
  // Cancels from the second progress report on, so the conversion is already under way when it has
  // to stop.
  Control control(2);
  const ConversionResult result = converter.convert(input, output, control);
  EXPECT_EQ(result.problem, SoundProblem::cancelled);
  EXPECT_FALSE(fs::exists(output));
}

TEST(SoundConversion, AnOutputThatCannotBeWrittenIsSaidSo) {
  Folder folder;
  const fs::path input = writeTone(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
  SndfileSoundConverter converter;
  Control control;
  // The input is good and only the output's parent folder is missing, so the problem must come
  // from the writing side.
  const ConversionResult result = converter.convert(input, folder / "no-such-folder" / "out.wav", control);
  EXPECT_EQ(result.problem, SoundProblem::writeFailed);
}

struct PlanCase {
  const char* name;
  SoundInfo info;
  ConversionPlan plan;
};

class PlansTheConversion : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlansTheConversion, FromTheHeader) { EXPECT_EQ(planConversion(GetParam().info), GetParam().plan); }

// Frames scale by 48000 / rate: 96001 at 96 kHz give 48000.5, planned as 48001, and at 3 bytes
// each 144003 bytes plus the 44-byte header. Dither is planned when samples are resampled, mixed
// or narrowed, but not when 8 bits widen to 16. In the last row 2^60 frames become 6 * 2^60, whose
// size of 4 bytes each would pass 2^64, so the byte count stays at the largest value instead of
// wrapping.
INSTANTIATE_TEST_SUITE_P(
    Headers, PlansTheConversion,
    ::testing::Values(
        // name, {format, rate, channels, frames, kind, bits}, {channels, bits, resample, mixDown, dither, frames, bytes}
        PlanCase{"Exact16", {"WAV", 48000, 2, 48000, SampleKind::integer, 16}, {2, 16, false, false, false, 48000, 44 + 192000}},
        PlanCase{"Exact24Mono", {"FLAC", 48000, 1, 10, SampleKind::integer, 24}, {1, 24, false, false, false, 10, 44 + 30}},
        PlanCase{"EightBitsBecome16", {"WAV", 48000, 1, 100, SampleKind::integer, 8}, {1, 16, false, false, false, 100, 244}},
        PlanCase{"Resampled16IsDithered", {"WAV", 44100, 2, 44100, SampleKind::integer, 16}, {2, 16, true, false, true, 48000, 44 + 192000}},
        PlanCase{"Halved96k", {"WAV", 96000, 1, 96001, SampleKind::integer, 24}, {1, 24, true, false, true, 48001, 44 + 144003}},
        PlanCase{"ThirtyTwoBitsBecome24", {"WAV", 48000, 2, 1, SampleKind::integer, 32}, {2, 24, false, false, true, 1, 50}},
        PlanCase{"FloatBecomes24", {"WAV", 48000, 1, 1, SampleKind::floating, 32}, {1, 24, false, false, true, 1, 47}},
        PlanCase{"LossyBecomes24", {"MP3", 44100, 2, 441, SampleKind::lossy, 0}, {2, 24, true, false, true, 480, 44 + 2880}},
        PlanCase{"SurroundMixedDown", {"WAV", 48000, 6, 10, SampleKind::integer, 16}, {2, 16, false, true, true, 10, 84}},
        PlanCase{"HostileLength", {"WAV", 8000, 2, std::int64_t{1} << 60, SampleKind::integer, 16},
                 {2, 16, true, false, true, 6'917'529'027'641'081'856, ~std::uint64_t{0}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MixWeights, SurroundKeepsItsLevelDropsTheLfeAndKeepsItsSides) {
  // The same six speakers come in a different order in each layout, so the checks look at the
  // speaker found at each index and not at fixed positions.
  for (const bool vorbisOrder : {false, true}) {
    const auto speakers = defaultSpeakers(6, vorbisOrder);
    const auto weights = mixWeights(speakers);
    double left = 0;
    double right = 0;
    for (std::size_t c = 0; c < weights.size(); ++c) {
      left += weights[c].left;
      right += weights[c].right;
      if (speakers[c] == Speaker::lfe) {
        EXPECT_EQ(weights[c].left + weights[c].right, 0) << c;
      }
      if (speakers[c] == Speaker::frontLeft) {
        EXPECT_EQ(weights[c].right, 0) << c;
      }
      if (speakers[c] == Speaker::centre) {
        EXPECT_EQ(weights[c].left, weights[c].right) << c;
      }
    }
    // With weights adding up to 1 on each side, equal full-scale input on all channels reaches
    // full scale and does not go over it.
    EXPECT_NEAR(left, 1.0, 1e-12);
    EXPECT_NEAR(right, 1.0, 1e-12);
  }
  // WAV keeps the LFE fourth, Vorbis last.
  EXPECT_EQ(defaultSpeakers(6, false)[3], Speaker::lfe);
  EXPECT_EQ(defaultSpeakers(6, true)[5], Speaker::lfe);
  // A channel count beyond the usual layouts still gets one speaker per channel.
  EXPECT_EQ(defaultSpeakers(12, false).size(), 12u);
}

}  // namespace
}  // namespace sound_file
