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
#include "device_traffic.h"
#include "providers/device/parameter/midi/sysex_receiver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kUsbMidiBytesPerSecond = 0.9e6;

struct Totals {
  std::size_t messages = 0;
  std::size_t unrecognised = 0;  // by every service
};

Totals feedAll(providers::SysExReceiver& receiver, const std::vector<std::vector<int>>& blocks) {
  Totals totals;
  for (const auto& block : blocks)
    for (const auto& message : receiver.feed(block)) {
      ++totals.messages;
      if (bench::readByEveryService(message) == 0) ++totals.unrecognised;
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

  const auto traffic = bench::deviceTraffic();
  const auto blocks = bench::blocksOf(traffic);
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
