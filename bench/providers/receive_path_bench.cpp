// How many bytes a second the editor's receive path takes in: the blocks the MIDI
// plug-in delivers, reassembled into messages by the editor's SysEx receiver, each
// message looked at by every message service and by a waiting request's reply
// mapper, as MidiMessageService::onReceived hands it to them. Against the most a
// full-speed USB-MIDI link carries (about 0.9 MB/s of SysEx: 3 bytes in each 4-byte
// USB-MIDI event packet at 12 Mbit/s, less the bus's overhead): the headroom.
//
// The device's traffic is made by the simulated device answering what the editor sends
// (one session): a MirelMax with 4 pads × 25 files initialized, then a minute of
// keep-alives, with changes made on the device's controls and pads played in between.
// The stream is cut into blocks of 1 to 512 bytes that do not follow message bounds.
// Not measured: the stream deliveries between the services and their log lines.
//
// Run by hand: build/<preset>/bin/bench_receive_path [--seconds S]  (default 2; the
// whole session is fed at least once)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_table.h"
#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"
#include "providers/device/parameter/midi/sysex_receiver.h"
#include "sim/responder/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using midi::Message;
using parameter::ParameterChange;

constexpr double kUsbMidiBytesPerSecond = 0.9e6;
constexpr int kFilesPerPad = 25;

sim::CardContents card() {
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
std::vector<Message> deviceTraffic() {
  sim::DeviceConfig config;
  config.model = midi::DeviceType::mirelMax;
  sim::Session device(config, card());
  std::vector<Message> traffic;
  const auto ask = [&](const Message& request) {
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
  ask(parameter::buildParameterChange(ParameterChange(parameter::ParameterType::dateTime,
                                                      parameter::DateTimeData(26, 3, 14, 15, 9, 26))));

  // A minute connected: a keep-alive every half second; now and then the user turns a
  // knob or plays a pad on the device.
  const Message keepAlive = parameter::buildParameterChange(ParameterChange::commonCommand(parameter::CommonCommand::keepAlive));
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
std::vector<std::vector<int>> blocksOf(const std::vector<Message>& traffic) {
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
int readByEveryService(const Message& message) {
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

struct Totals {
  std::size_t messages = 0;
  std::size_t unrecognised = 0;  // by every service
};

Totals feedAll(providers::SysExReceiver& receiver, const std::vector<std::vector<int>>& blocks) {
  Totals totals;
  for (const auto& block : blocks)
    for (const auto& message : receiver.feed(block)) {
      ++totals.messages;
      if (readByEveryService(message) == 0) ++totals.unrecognised;
    }
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  double minSeconds = 2;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      minSeconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
      return 2;
    }
  }

  const auto traffic = deviceTraffic();
  const auto blocks = blocksOf(traffic);
  std::size_t bytesPerPass = 0;
  for (const auto& b : blocks) bytesPerPass += b.size();

  providers::SysExReceiver receiver;
  const Totals first = feedAll(receiver, blocks);  // also warms the caches
  if (first.messages != traffic.size() || first.unrecognised > 0) {
    std::fprintf(stderr, "the receive path lost messages: %zu sent, %zu reassembled, %zu not recognised\n",
                 traffic.size(), first.messages, first.unrecognised);
    return 1;
  }

  std::size_t passes = 0;
  const auto start = Clock::now();
  double seconds = 0;
  do {
    feedAll(receiver, blocks);
    ++passes;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < minSeconds);

  const double bytesPerSecond = static_cast<double>(bytesPerPass * passes) / seconds;
  std::printf("receive path: %zu messages, %zu bytes in %zu blocks per pass; %zu passes in %.2f s\n", traffic.size(),
              bytesPerPass, blocks.size(), passes, seconds);
  std::printf("%.2f us per message, %.1f MB/s; a full-speed USB-MIDI link carries about %.1f MB/s of SysEx\n",
              1e6 * seconds / static_cast<double>(traffic.size() * passes), bytesPerSecond / 1e6,
              kUsbMidiBytesPerSecond / 1e6);
  bench::printRow("receive path: blocks → reassembly → every service's parser (headroom)",
                  bench::figure("%.1f MB/s", bytesPerSecond / 1e6),
                  bench::figure("%.1f MB/s (USB-MIDI full speed)", kUsbMidiBytesPerSecond / 1e6),
                  bytesPerSecond / kUsbMidiBytesPerSecond, "≥ 100×");
  return 0;
}
