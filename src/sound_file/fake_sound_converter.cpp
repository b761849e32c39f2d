/*
 * Answers probes and conversions from fields the test sets, without looking at the input path.
 * Each call is counted before its outcome is decided, so refused and cancelled calls count too.
 * The size written comes from planConversion unless the test overrides it.
 */
#include "sound_file/fake_sound_converter.h"

#include <fstream>
#include <system_error>

namespace sound_file {

FakeSoundConverter::FakeSoundConverter() {
  sound.format = "WAV";
  sound.sampleRate = 44100;
  sound.channels = 2;
  sound.frames = 44100;
  sound.kind = SampleKind::integer;
  sound.bits = 16;
}

ProbeResult FakeSoundConverter::probe(const std::filesystem::path&) {
  ++probes;
  ProbeResult result;
  result.problem = probeProblem;
  if (probeProblem == SoundProblem::none) result.info = sound;
  if (probeProblem == SoundProblem::unreadable) result.detail = "File contains data in an unknown format.";
  return result;
}

ConversionResult FakeSoundConverter::convert(const std::filesystem::path&, const std::filesystem::path& output,
                                             core::JobControl& control) {
  ++conversions;
  outputs.push_back(output);
  ConversionResult result;
  result.input = sound;
  result.plan = planConversion(sound);
  // Cancellation is looked at before each step, so a cancelled run returns before the output is
  // opened. With progressSteps at 0 the loop, and its check, is skipped.
  for (int step = 1; step <= progressSteps; ++step) {
    if (control.cancelled()) {
      result.problem = SoundProblem::cancelled;
      return result;
    }
    control.progress(static_cast<double>(step) / progressSteps);
  }
  // A configured problem surfaces only after all progress is reported, and before a file is
  // created.
  if (convertProblem != SoundProblem::none) {
    result.problem = convertProblem;
    return result;
  }
  const std::uint64_t bytes = outputBytes.value_or(result.plan.bytes);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  for (std::uint64_t i = 0; i < bytes && file; ++i) file.put(static_cast<char>(i & 0x7F));
  if (!file) {
    result.problem = SoundProblem::writeFailed;
    return result;
  }
  result.plan.bytes = bytes;
  result.peak = 0.5;
  return result;
}

}  // namespace sound_file
