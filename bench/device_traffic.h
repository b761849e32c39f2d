#pragma once

// The device's side of one session, for the benchmarks of the editor's receive path:
// what the simulated device sends (a MirelMax with 4 pads × 25 files initialized, then
// a minute of keep-alives with changes on the device's controls and pads played in
// between), cut into blocks as a driver cuts them, and what the editor's services do
// with each message. Header-only, like bench_table.h.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"
#include "sim/responder/session.h"

namespace bench {

constexpr int kFilesPerPad = 25;

inline sim::CardContents card() {
  sim::CardContents contents;
  for (int pad = 0; pad < sim::kPadCount; ++pad)
    for (int i = 0; i < kFilesPerPad; ++i) {
      sim::AudioFile file;
      file.name = "Pad " + std::to_string(pad + 1) + " take " + std::to_string(100 + i) + ".wav";
      file.sizeBytes = 288000;
      contents.pads[static_cast<std::size_t>(pad)].push_back(file);
    }
  return contents;
}

// Everything the device sends in one session, message by message.
inline std::vector<midi::Message> deviceTraffic() {
  sim::DeviceConfig config;
  config.model = midi::DeviceType::mirelMax;
  sim::Session device(config, card());
  std::vector<midi::Message> traffic;
  const auto ask = [&](const midi::Message& request) {
    for (auto& m : device.receive(request)) traffic.push_back(std::move(m));
  };
  const auto take = [&] {
    for (auto& m : device.takeSent()) traffic.push_back(std::move(m));
  };

  // The initialization.
  ask(midi::SysEx::buildUnivNonRTSysEx());
  ask(parameter::buildGlobalSettingDumpReq());
  ask(parameter::buildAdvPatchDataDumpAppVersion(0, 1, 0, 0));
  ask(midi::buildSdCardRemainReq());
  for (int pad = 0; pad < sim::kPadCount; ++pad) ask(parameter::buildAdvPatchDataDumpReqFileNum(pad));
  for (int pad = 0; pad < sim::kPadCount; ++pad)
    for (int i = 0; i < kFilesPerPad; ++i) ask(parameter::buildAdvPatchDataDumpReqFileName(pad, i >> 7, i & 0x7F));
  for (int pad = 0; pad < sim::kPadCount; ++pad) ask(parameter::buildAdvPatchDataDumpReqAssignFileName(pad));
  ask(parameter::buildParameterChange(parameter::ParameterChange(parameter::ParameterType::dateTime,
                                                      parameter::DateTimeData(26, 3, 14, 15, 9, 26))));

  // A minute connected: a keep-alive every half second; now and then the user turns a
  // knob or plays a pad on the device.
  const midi::Message keepAlive = parameter::buildParameterChange(parameter::ParameterChange::commonCommand(parameter::CommonCommand::keepAlive));
  for (int i = 0; i < 120; ++i) {
    ask(keepAlive);
    if (i % 10 == 3) (void)device.device().setEfxParamOnDevice(i % 10, 40 + i / 10);
    if (i % 10 == 6) (void)device.device().setEfxParamOnDevice(6, 500 + i, sim::Report::parameterChange);
    if (i % 20 == 8) (void)device.device().set(parameter::ParameterType::soundPadLevel, (i / 20) % 4, 60 + i / 20);
    if (i % 30 == 12) (void)device.device().pressPad((i / 30) % 3);
    take();
    for (auto& m : device.advance(500)) traffic.push_back(std::move(m));
  }
  return traffic;
}

// The device's stream cut into blocks of 1 to 512 bytes, without regard to message
// bounds, as a driver's buffers cut it.
inline std::vector<std::vector<int>> blocksOf(const std::vector<midi::Message>& traffic) {
  std::vector<int> stream;
  for (const auto& m : traffic) stream.insert(stream.end(), m.begin(), m.end());
  static constexpr std::size_t kSizes[] = {512, 64, 7, 256, 1, 128, 33, 512, 300, 3, 96, 17};
  std::vector<std::vector<int>> blocks;
  std::size_t next = 0;
  for (std::size_t at = 0; at < stream.size(); next = (next + 1) % std::size(kSizes)) {
    const std::size_t size = std::min(kSizes[next], stream.size() - at);
    blocks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return blocks;
}

// What the editor's services do with one received message: each message service
// parses it (parameter changes, global setting dumps, advanced patch data and the
// device's requests of it, SD card reports), and a waiting request's reply mapper looks
// at it (an acknowledgement, an identity reply, a file name). Returns how many of them
// recognised it.
inline int readByEveryService(const midi::Message& message) {
  int recognised = 0;
  const auto count = [&recognised](const auto& parsed) {
    benchmark::DoNotOptimize(parsed);
    if (parsed) ++recognised;
  };
  count(parameter::parseParameterChange(message));
  count(parameter::parseGlobalSettingDump(message));
  count(parameter::parseAdvPatchDataDump(message));
  count(parameter::parseAdvPatchDataDumpReq(message));
  count(midi::parseSdCardRemainSend(message));
  count(parameter::parseRespondence(message));
  count(midi::AppSysEx::checkIdentityReply(message));
  if (const auto dump = parameter::parseAdvPatchDataDump(message)) {  // a file name request's mapper
    const auto* name = std::get_if<parameter::FileNameData>(&dump->data());
    benchmark::DoNotOptimize(name);
  }
  return recognised;
}

}  // namespace bench
