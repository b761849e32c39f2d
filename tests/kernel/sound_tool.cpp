// The kernel cases' sounds, through libsndfile (as a user's programs write them, and
// read apart from the editor's own reader):
//   sound_tool make FILE RATE BITS CHANNELS FRAMES   a 440 Hz tone at half scale in
//                                                    FILE (.wav, .flac), 16 or 24 bits
//   sound_tool describe FILE                         "RATE BITS CHANNELS FRAMES" of FILE
// Exits 0, or 1 with a line on standard error.
#include <sndfile.h>

#include <charconv>
#include <optional>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Accepts a whole positive decimal number and nothing else: "16x" leaves text unread, "0" and "-1"
// fail the sign test, and an empty or overflowing text sets ec.
std::optional<long> number(std::string_view text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

int make(const std::string& path, long rate, long bits, long channels, long frames) {
  // The ending is compared case-sensitively, and a path that is nothing but ".flac" is too short
  // to count; whatever does not match is written as WAV.
  const bool flac = path.size() > 5 && path.substr(path.size() - 5) == ".flac";
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // No handle exists after a failed open, so the reason is asked for with a null one.
    std::cerr << "sound_tool: " << path << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }
  // The whole tone is held in memory, interleaved: with 2 channels, frame 3 fills samples 6 and 7.
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (long i = 0; i < frames; ++i) {
    // The phase is worked out in double from the frame index, so no rounding error builds up along
    // the tone. At 44100 Hz one period takes about 100.2 frames.
    const float value = 0.5F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) /
                                                           static_cast<double>(rate)));
    for (long c = 0; c < channels; ++c) samples[static_cast<std::size_t>(i * channels + c)] = value;
  }
  // The writef call counts frames, not samples, hence the comparison with frames.
  const bool written = sf_writef_float(file, samples.data(), frames) == frames;
  sf_close(file);
  if (!written) std::cerr << "sound_tool: " << path << ": short write\n";
  return written ? 0 : 1;
}

int describe(const std::string& path) {
  // libsndfile wants format to be zero when it opens a file for reading, other than raw ones.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    std::cerr << "sound_tool: " << path << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }
  sf_close(file);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  // Float samples are reported as 32 bits, and a subtype not named here as 0.
  const int bits = subtype == SF_FORMAT_PCM_16 ? 16 : subtype == SF_FORMAT_PCM_24 ? 24 : subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT ? 32 : 0;
  std::cout << info.samplerate << " " << bits << " " << info.channels << " " << info.frames << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 6 && args[0] == "make") {
    const auto rate = number(args[2]), bits = number(args[3]), channels = number(args[4]), frames = number(args[5]);
    // A number that is missing or out of bounds falls through to the usage line and exit code 2.
    if (rate && bits && (*bits == 16 || *bits == 24) && channels && frames) return make(args[1], *rate, *bits, *channels, *frames);
  } else if (args.size() == 2 && args[0] == "describe") {
    return describe(args[1]);
  }
  std::cerr << "usage: sound_tool make FILE RATE BITS CHANNELS FRAMES | sound_tool describe FILE\n";
  return 2;
}
