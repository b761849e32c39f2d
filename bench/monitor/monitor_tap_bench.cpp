// What the MIDI monitor's tap costs the editor's receive path. Each block the plug-in
// delivers passes the link's TrafficTap before the SysEx receiver reassembles it and
// every message service's parser reads the messages (as MidiDeviceService and
// MidiMessageService do). Three variants on the same blocks, measured in turns so that
// the machine's drift hits them alike:
//   without  the receive path alone (the editor before the monitor existed);
//   closed   the tap in the path, no monitor open (only its listener test);
//   open     a monitor open: each block copied into its bounded record.
// The rows: closed against without (the monitor costs nothing measurable while closed),
// and open against without (what an open monitor costs).
//
// The device's traffic is the simulated device's: a MirelMax with 4 pads × 25 files
// initialized, then a minute of keep-alives with changes on the device in between, cut
// into blocks of 1 to 512 bytes that do not follow message bounds.
//
// Run by hand: build/<preset>/bin/bench_monitor_tap [--seconds S]  (default 3; every
// variant runs the whole traffic at least once)

#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "providers/device/parameter/midi/traffic_tap.h"
#include "providers/monitor/traffic_record.h"
#include "sim/responder/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using midi::Message;
using parameter::ParameterChange;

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
  ask(midi::SysEx::buildUnivNonRTSysEx());
  ask(parameter::buildGlobalSettingDumpReq());
  ask(parameter::buildAdvPatchDataDumpAppVersion(0, 1, 0, 0));
  ask(midi::buildSdCardRemainReq());
  for (int pad = 0; pad < sim::kPadCount; ++pad) ask(parameter::buildAdvPatchDataDumpReqFileNum(pad));
  for (int pad = 0; pad < sim::kPadCount; ++pad)
    for (int i = 0; i < kFilesPerPad; ++i) ask(parameter::buildAdvPatchDataDumpReqFileName(pad, i >> 7, i & 0x7F));
  for (int pad = 0; pad < sim::kPadCount; ++pad) ask(parameter::buildAdvPatchDataDumpReqAssignFileName(pad));
  const Message keepAlive =
      parameter::buildParameterChange(ParameterChange::commonCommand(parameter::CommonCommand::keepAlive));
  for (int i = 0; i < 120; ++i) {
    ask(keepAlive);
    if (i % 10 == 3) (void)device.device().setEfxParamOnDevice(i % 10, 40 + i / 10);
    if (i % 20 == 8) (void)device.device().set(parameter::ParameterType::soundPadLevel, (i / 20) % 4, 60 + i / 20);
    for (auto& m : device.takeSent()) traffic.push_back(std::move(m));
    for (auto& m : device.advance(500)) traffic.push_back(std::move(m));
  }
  return traffic;
}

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

void readByEveryService(const Message& message) {
  const auto keep = [](auto parsed) { benchmark::DoNotOptimize(parsed); };
  keep(parameter::parseParameterChange(message));
  keep(parameter::parseGlobalSettingDump(message));
  keep(parameter::parseAdvPatchDataDump(message));
  keep(parameter::parseAdvPatchDataDumpReq(message));
  keep(midi::parseSdCardRemainSend(message));
  keep(parameter::parseRespondence(message));
  keep(midi::AppSysEx::checkIdentityReply(message));
}

// One pass over every block; with kTapped, each block passes the tap first, as in the
// editor.
template <bool kTapped>
std::size_t feedAll(providers::SysExReceiver& receiver, [[maybe_unused]] const providers::TrafficTap& tap,
                    const std::vector<std::vector<int>>& blocks) {
  std::size_t messages = 0;
  for (const auto& block : blocks) {
    if constexpr (kTapped) tap.pass(traffic_log::Direction::in, block);
    for (const auto& message : receiver.feed(block)) {
      readByEveryService(message);
      ++messages;
    }
  }
  return messages;
}

double secondsOf(const auto& pass) {
  const auto start = Clock::now();
  pass();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double minSeconds = 3;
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
  providers::TrafficTap closedTap;
  providers::TrafficTap openTap;
  // The taps live in a service whose address the rest of the program holds: the
  // compiler may not assume that nobody attaches a listener between two blocks.
  providers::TrafficTap* taps[] = {&closedTap, &openTap};
  benchmark::DoNotOptimize(taps);
  monitor::TrafficRecord record({}, [] { return core::TimePoint{0}; });
  record.attach(openTap);

  if (feedAll<true>(receiver, closedTap, blocks) != traffic.size()) {  // also warms the caches
    std::fprintf(stderr, "the receive path lost messages\n");
    return 1;
  }

  std::vector<double> without, closed, open;
  const auto start = Clock::now();
  do {
    without.push_back(secondsOf([&] { feedAll<false>(receiver, closedTap, blocks); }));
    closed.push_back(secondsOf([&] { feedAll<true>(receiver, closedTap, blocks); }));
    open.push_back(secondsOf([&] { feedAll<true>(receiver, openTap, blocks); }));
  } while (std::chrono::duration<double>(Clock::now() - start).count() < minSeconds || without.size() < 3);

  const double tWithout = median(without), tClosed = median(closed), tOpen = median(open);
  const auto perMessage = [&](double t) { return 1e6 * t / static_cast<double>(traffic.size()); };
  std::printf("monitor tap: %zu messages, %zu bytes in %zu blocks per pass; %zu turns of the three variants\n",
              traffic.size(), bytesPerPass, blocks.size(), without.size());
  std::printf("median per pass: without the tap %.3f ms, tap closed %.3f ms, monitor open %.3f ms\n", 1e3 * tWithout,
              1e3 * tClosed, 1e3 * tOpen);
  std::printf("per message: %.3f us, %.3f us, %.3f us; the open record held %zu blocks (%llu dropped)\n",
              perMessage(tWithout), perMessage(tClosed), perMessage(tOpen), record.entries().size(),
              static_cast<unsigned long long>(record.dropped()));
  bench::printRow("monitor closed: receive path with the tap, against without it",
                  bench::figure("%.3f us/message", perMessage(tClosed)),
                  bench::figure("%.3f us/message", perMessage(tWithout)), tClosed / tWithout, "1.00× (noise)");
  bench::printRow("monitor open: receive path recording every block, against without the tap",
                  bench::figure("%.3f us/message", perMessage(tOpen)),
                  bench::figure("%.3f us/message", perMessage(tWithout)), tOpen / tWithout, "≤ 1.5×");
  return 0;
}
