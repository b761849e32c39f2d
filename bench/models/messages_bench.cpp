// Cost of recognising and parsing device messages, against copying the same messages
// (the least any receiver does) measured in the same run.
// Run: build/default/bin/bench_messages
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"

namespace {

using midi::Message;

// A MirelMax global setting dump (182 bytes, count 2E 01) with plausible settings.
Message mirelMaxDump() {
  Message dump{0xF0, 0x52, 0x00, 0x00, 0x2A, 0x2E, 0x01};
  for (int offset = 7; offset < 181; ++offset) dump.push_back((offset * 37) & 0x7F);
  dump.push_back(0xF7);
  return dump;
}

// A Mirel global setting dump (139 bytes, count 03 01).
Message mirelDump() {
  Message dump{0xF0, 0x52, 0x00, 0x00, 0x2A, 0x03, 0x01};
  for (int offset = 7; offset < 138; ++offset) dump.push_back((offset * 37) & 0x7F);
  dump.push_back(0xF7);
  return dump;
}

// 1,000 messages as a connected device sends them: mostly acknowledgements of the
// keep-alive and of edits, changes made on the device, pad states and test progress,
// some file names and SD card replies, and now and then a full dump.
std::vector<Message> typicalStream() {
  const std::vector<Message> cycle{
      {0xF0, 0x52, 0x00, 0x00, 0x00, 0x0B, 0xF7},                    // keep-alive ack
      {0xF0, 0x52, 0x00, 0x00, 0x31, 0x07, 0x02, 0x64, 0xF7},        // pad level changed
      {0xF0, 0x52, 0x00, 0x00, 0x00, 0x0B, 0xF7},                    // keep-alive ack
      {0xF0, 0x52, 0x00, 0x00, 0x45, 0x03, 0x01, 0x01, 0xF7},        // pad 1 plays
      {0xF0, 0x52, 0x00, 0x00, 0x00, 0x07, 0xF7},                    // level edit ack
      {0xF0, 0x52, 0x00, 0x00, 0x31, 0x13, 0x01, 0x00, 0x68, 0x07, 0xF7},  // effect param
      {0xF0, 0x52, 0x00, 0x00, 0x00, 0x0B, 0xF7},                    // keep-alive ack
      {0xF0, 0x52, 0x00, 0x00, 0x45, 0x0C, 0x32, 0x14, 0x28, 0xF7},  // full test progress
      {0xF0, 0x52, 0x00, 0x00, 0x45, 0x01, 0x02, 0x00, 0x03, 0x0B, 0x00, 0x00, 0x41, 0x00,
       0x42, 0x00, 0x43, 0x00, 0x2E, 0x00, 0x77, 0xF7},              // file name "ABC.w"
      {0xF0, 0x52, 0x00, 0x00, 0x31, 0x14, 0x02, 0x01, 0x01, 0xF7},  // aux send point
  };
  const Message sdReply{0xF0, 0x52, 0x00, 0x00, 0x67, 0x00, 0x01, 0x02, 0x1E, 0x05, 0x00, 0x20,
                        0x59, 0x66, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x60, 0x03, 0x00, 0x00, 0x00, 0x00, 0xF7};
  const Message identity{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x72, 0x00,
                         0x0D, 0x00, 0x30, 0x31, 0x31, 0x30, 0xF7};
  std::vector<Message> stream;
  for (int i = 0; stream.size() < 1000; ++i) {
    if (i % 100 == 50) {
      stream.push_back(mirelMaxDump());
    } else if (i % 100 == 75) {
      stream.push_back(sdReply);
    } else if (i % 250 == 10) {
      stream.push_back(identity);
    } else {
      stream.push_back(cycle[static_cast<std::size_t>(i) % cycle.size()]);
    }
  }
  return stream;
}

std::size_t totalBytes(const std::vector<Message>& messages) {
  std::size_t bytes = 0;
  for (const auto& m : messages) bytes += m.size();
  return bytes;
}

void setCounters(benchmark::State& state, const std::vector<Message>& messages) {
  const auto perIteration = static_cast<double>(messages.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(messages)));
  state.counters["ns_per_message"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * perIteration,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Baseline: copy the dump, as a receiver that keeps it would.
void CopyMirelMaxDump(benchmark::State& state) {
  const std::vector<Message> messages{mirelMaxDump()};
  for (auto _ : state) {
    Message copy = messages.front();
    benchmark::DoNotOptimize(copy.data());
  }
  setCounters(state, messages);
}

void ParseMirelMaxDump(benchmark::State& state) {
  const std::vector<Message> messages{mirelMaxDump()};
  for (auto _ : state) {
    auto dump = parameter::parseGlobalSettingDump(messages.front());
    benchmark::DoNotOptimize(dump);
  }
  setCounters(state, messages);
}

void ParseMirelDump(benchmark::State& state) {
  const std::vector<Message> messages{mirelDump()};
  for (auto _ : state) {
    auto dump = parameter::parseGlobalSettingDump(messages.front());
    benchmark::DoNotOptimize(dump);
  }
  setCounters(state, messages);
}

// Baseline: copy every message of the stream.
void CopyTypicalStream(benchmark::State& state) {
  const std::vector<Message> messages = typicalStream();
  for (auto _ : state) {
    for (const auto& message : messages) {
      Message copy = message;
      benchmark::DoNotOptimize(copy.data());
    }
  }
  setCounters(state, messages);
}

// Every message through every parser in turn, as the message services each look at
// every received message.
void TypicalStreamThroughEveryParser(benchmark::State& state) {
  const std::vector<Message> messages = typicalStream();
  for (auto _ : state) {
    for (const auto& message : messages) {
      auto ack = parameter::parseRespondence(message);
      benchmark::DoNotOptimize(ack);
      auto change = parameter::parseParameterChange(message);
      benchmark::DoNotOptimize(change);
      auto dump = parameter::parseGlobalSettingDump(message);
      benchmark::DoNotOptimize(dump);
      auto adv = parameter::parseAdvPatchDataDump(message);
      benchmark::DoNotOptimize(adv);
      auto request = parameter::parseAdvPatchDataDumpReq(message);
      benchmark::DoNotOptimize(request);
      auto sd = midi::parseSdCardRemainSend(message);
      benchmark::DoNotOptimize(sd);
      auto identity = midi::AppSysEx::checkIdentityReply(message);
      benchmark::DoNotOptimize(identity);
    }
  }
  setCounters(state, messages);
}

}  // namespace

BENCHMARK(CopyMirelMaxDump);
BENCHMARK(ParseMirelMaxDump);
BENCHMARK(ParseMirelDump);
BENCHMARK(CopyTypicalStream);
BENCHMARK(TypicalStreamThroughEveryParser);

// Prints each benchmark against its copy baseline after the usual table.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Ratios : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const auto& r : runs) perMessage[r.benchmark_name()] = r.counters.at("ns_per_message").value;
    }
    std::map<std::string, double> perMessage;
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* name, const char* baseline) {
    const double ns = reporter.perMessage[name];
    const double base = reporter.perMessage[baseline];
    if (ns > 0 && base > 0) {
      std::printf("%-32s %8.1f ns/message  %6.1fx %s\n", name, ns * 1e9, ns / base, baseline);
    }
  };
  ratio("ParseMirelMaxDump", "CopyMirelMaxDump");
  ratio("ParseMirelDump", "CopyMirelMaxDump");
  ratio("TypicalStreamThroughEveryParser", "CopyTypicalStream");
  benchmark::Shutdown();
  return 0;
}
