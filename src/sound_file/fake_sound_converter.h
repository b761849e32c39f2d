#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sound_file/sound_conversion.h"

namespace sound_file {

// A converter for tests: every file is the sound `sound` (a 44.1 kHz stereo 16-bit WAV
// of one second unless told otherwise), and a conversion writes `bytes` bytes of the
// plan's size (or `outputBytes` when set) to the output. Told to, it refuses the file
// with a problem, reports progress in steps and stops when cancelled. Same thread rules
// as any converter; the test reads its counters once the job is done.
class FakeSoundConverter final : public SoundConverter {
 public:
  FakeSoundConverter();

  ProbeResult probe(const std::filesystem::path& input) override;
  ConversionResult convert(const std::filesystem::path& input, const std::filesystem::path& output,
                           core::JobControl& control) override;

  SoundInfo sound;
  SoundProblem probeProblem = SoundProblem::none;    // what probe() finds
  SoundProblem convertProblem = SoundProblem::none;  // what convert() finds (silent, …)
  std::optional<std::uint64_t> outputBytes;          // none: the plan's size
  int progressSteps = 4;

  int probes = 0;
  int conversions = 0;
  std::vector<std::filesystem::path> outputs;
};

}  // namespace sound_file
