#pragma once

#include <vector>

#include "sound_file/sound_conversion.h"

namespace sound_file {

// The converter of the program: reads what libsndfile reads (WAV, AIFF, FLAC, Ogg
// Vorbis and Opus, MP3, and the rest of its formats), mixes more than two channels down
// to stereo, resamples with libsoxr at its very high quality, and writes a plain WAV
// (PCM, no other chunks) with TPDF dither where the result is not the input's exact
// samples. The input is streamed in blocks: memory stays bounded whatever its length.
// The dither's noise is the same on every run, so a file converts to the same bytes.
//
// Blocking; one call at a time on one object (a worker's thread).
class SndfileSoundConverter final : public SoundConverter {
 public:
  ProbeResult probe(const std::filesystem::path& input) override;
  ConversionResult convert(const std::filesystem::path& input, const std::filesystem::path& output,
                           core::JobControl& control) override;
};

// Below this peak (about -96 dBFS, half the step of a 16-bit sample) a sound counts as
// silent.
inline constexpr double kSilencePeak = 1.0 / 65536.0;

// Where a channel of the input is meant to play.
enum class Speaker { frontLeft, frontRight, centre, lfe, backLeft, backRight, sideLeft, sideRight, backCentre, unknown };

// The speakers of `channels` channels in the order the format stores them: WAV's (front
// left, front right, centre, LFE, back left, back right, side left, side right; also
// FLAC's and AIFF's), or Vorbis' (front left, centre, front right, …, LFE last; Ogg
// Vorbis and Opus). More than 8 channels: unknown.
std::vector<Speaker> defaultSpeakers(int channels, bool vorbisOrder);

// The weights by which each channel goes into the left and the right output when more
// than two are mixed down to stereo: the centre and the back and side channels at -3 dB
// into their side, the LFE left out, unknown channels alternately left and right; every
// weight scaled so that neither output can clip.
struct MixWeights {
  double left;
  double right;
};
std::vector<MixWeights> mixWeights(const std::vector<Speaker>& speakers);

}  // namespace sound_file
