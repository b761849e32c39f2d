// The cost of the channel codecs on the MIDI plug-in's two busiest messages: the
// "sendMessage" call carrying a SysEx, and a received-block event. Each benchmark
// also times a memcpy of the same number of bytes in the same run and reports
// x_memcpy, the codec's time as a multiple of that copy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "channels/codec/method_codec.h"
#include "channels/codec/standard_codec.h"

namespace {

using channels::Bytes;
using channels::Value;
using channels::ValueMap;
using Clock = std::chrono::steady_clock;

// A SysEx block of `size` bytes (at least 2): F0, data bytes, F7.
Bytes sysex(std::size_t size) {
  Bytes msg{0xF0};
  for (std::size_t i = 1; i + 1 < size; ++i) msg.push_back(static_cast<std::uint8_t>(i & 0x7F));
  msg.push_back(0xF7);
  return msg;
}

// Nanoseconds per memcpy of `size` bytes: the best of a few rounds.
double memcpyNanoseconds(std::size_t size) {
  Bytes from(size, 0x5A), to(size);
  constexpr int kCopies = 200'000;
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
      benchmark::DoNotOptimize(from.data());
      std::memcpy(to.data(), from.data(), size);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    best = std::min(best, elapsed.count() / kCopies);
  }
  return best;
}

template <class Body>
void measure(benchmark::State& state, std::size_t encodedSize, Body body) {
  const double copy = memcpyNanoseconds(encodedSize);
  const auto start = Clock::now();
  for (auto _ : state) body();
  const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
  const double perCall = elapsed.count() / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(encodedSize);
  state.counters["ns_per_call"] = perCall;
  state.counters["memcpy_ns"] = copy;
  state.counters["x_memcpy"] = perCall / copy;
}

// Encode and decode of the call that sends one SysEx to an output port.
void SendMessageCall(benchmark::State& state) {
  const Value arguments = ValueMap{{"handleId", "Mirel Editor"}, {"msg", sysex(static_cast<std::size_t>(state.range(0)))}};
  const std::size_t size = channels::encodeMethodCall("sendMessage", arguments).size();
  measure(state, size, [&] {
    Bytes wire = channels::encodeMethodCall("sendMessage", arguments);
    auto call = channels::decodeMethodCall(wire);
    benchmark::DoNotOptimize(call);
  });
}

// Encode and decode of the event that carries one received block.
void MessageEvent(benchmark::State& state) {
  const Value event = ValueMap{{"handleId", "Mirel Editor"}, {"msg", sysex(static_cast<std::size_t>(state.range(0)))}};
  const std::size_t size = channels::encodeSuccessEnvelope(event).size();
  measure(state, size, [&] {
    Bytes wire = channels::encodeSuccessEnvelope(event);
    auto decoded = channels::decodeReply(wire);
    benchmark::DoNotOptimize(decoded);
  });
}

BENCHMARK(SendMessageCall)->Arg(256);
BENCHMARK(MessageEvent)->Arg(3)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
