/*
 * Works out from a sound's header what the converted file will look like and how large it will be,
 * and words each problem for the user. Neither function touches a file or keeps state, so the same
 * input gives the same answer.
 */
#include "sound_file/sound_conversion.h"

#include <cmath>

namespace sound_file {

ConversionPlan planConversion(const SoundInfo& info) {
  ConversionPlan plan;
  plan.channels = info.channels <= 2 ? info.channels : 2;
  plan.mixDown = info.channels > 2;
  if (info.kind == SampleKind::integer) {
    plan.bits = info.bits <= 16 ? 16 : 24;
  } else {
    plan.bits = 24;
  }
  plan.resample = info.sampleRate != kDeviceSampleRate;
  // A 20-bit input fits in 24 bits and stays exact; a 32-bit one loses 8 bits and so gets dither.
  const bool exactSamples = info.kind == SampleKind::integer && info.bits <= plan.bits;
  plan.dither = plan.resample || plan.mixDown || !exactSamples;
  // In long double: a hostile header's frame count must not overflow.
  const long double frames = plan.resample ? std::round(static_cast<long double>(info.frames) * kDeviceSampleRate /
                                                         static_cast<long double>(info.sampleRate))
                                           : static_cast<long double>(info.frames);
  // One second of 16-bit stereo at 44.1 kHz becomes 48000 frames: 44 + 48000 * 2 * 2 = 192044
  // bytes.
  const long double bytes =
      static_cast<long double>(kWavHeaderBytes) + frames * plan.channels * (plan.bits / 8);
  // Converting an out-of-range floating value to an integer is undefined, so both results saturate
  // just below their type's limit.
  plan.frames = frames > 9.0e18L ? std::int64_t{9'000'000'000'000'000'000} : static_cast<std::int64_t>(frames);
  plan.bytes = bytes > 1.8e19L ? ~std::uint64_t{0} : static_cast<std::uint64_t>(bytes);
  return plan;
}

std::string problemText(SoundProblem problem) {
  switch (problem) {
    case SoundProblem::none: return "";
    case SoundProblem::unreadable: return "This file is not a sound the editor can read.";
    case SoundProblem::empty: return "This file holds no sound.";
    case SoundProblem::silent: return "This file is silent.";
    case SoundProblem::tooLong: return "This sound is too long: at 48 kHz it would be larger than 4 GB, the largest file the SD card holds.";
    case SoundProblem::writeFailed: return "The converted sound could not be written on this computer.";
    case SoundProblem::cancelled: return "The conversion was cancelled.";
  }
  return "";
}

}  // namespace sound_file
