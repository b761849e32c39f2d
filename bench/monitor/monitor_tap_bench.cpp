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
// The device's traffic and the services' reading of it are the receive-path benchmark's
// (device_traffic.h).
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
#include "device_traffic.h"
#include "providers/device/parameter/midi/sysex_receiver.h"
#include "providers/device/parameter/midi/traffic_tap.h"
#include "providers/monitor/traffic_record.h"

namespace {

using Clock = std::chrono::steady_clock;
using midi::Message;

// One pass over every block; with kTapped, each block passes the tap first, as in the
// editor.
template <bool kTapped>
std::size_t feedAll(providers::SysExReceiver& receiver, [[maybe_unused]] const providers::TrafficTap& tap,
                    const std::vector<std::vector<int>>& blocks) {
  std::size_t messages = 0;
  for (const auto& block : blocks) {
    if constexpr (kTapped) tap.pass(traffic_log::Direction::in, block);
    for (const auto& message : receiver.feed(block)) {
      bench::readByEveryService(message);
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

  const auto traffic = bench::deviceTraffic();
  const auto blocks = bench::blocksOf(traffic);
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
