// Cost of the stream layer per value, against a plain std::function call measured in
// the same run. Run: build/default/bin/bench_streams
#include <benchmark/benchmark.h>

#include <functional>

#include "core/subjects.h"
#include "core/virtual_scheduler.h"

namespace {

using namespace std::chrono_literals;
constexpr int valuesPerIteration = 1000;

// Baseline: the same work (map, filter, sum) as plain callbacks.
void PlainCallbackChain(benchmark::State& state) {
  long sum = 0;
  std::function<void(int)> sink = [&](int v) { sum += v; };
  std::function<void(int)> filter = [&](int v) {
    if (v % 3 != 0) sink(v);
  };
  std::function<void(int)> map = [&](int v) { filter(v * 2); };
  for (auto _ : state) {
    for (int i = 0; i < valuesPerIteration; ++i) map(i);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * valuesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A value holder, map and filter, delivered through the loop as the services use them.
void ValueHolderMapFilter(benchmark::State& state) {
  core::VirtualScheduler loop;
  core::ScopedScheduler use(loop);
  core::ValueHolder<int> holder(0);
  long sum = 0;
  auto sub = holder.stream()
                 .map([](int v) { return v * 2; })
                 .filter([](int v) { return v % 3 != 0; })
                 .listen([&](const int& v) { sum += v; });
  loop.runUntilIdle();
  for (auto _ : state) {
    for (int i = 0; i < valuesPerIteration; ++i) holder.add(i);
    loop.runUntilIdle();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * valuesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every value starts an inner one-shot stream that the next value cancels.
void SwitchMapChurn(benchmark::State& state) {
  core::VirtualScheduler loop;
  core::ScopedScheduler use(loop);
  core::EventSubject<int> subject;
  long sum = 0;
  auto sub = subject.stream()
                 .switchMap([](int v) { return core::timer(10ms).map([v](core::Unit) { return v; }); })
                 .listen([&](const int& v) { sum += v; });
  for (auto _ : state) {
    for (int i = 0; i < valuesPerIteration; ++i) subject.add(i);
    loop.runUntilIdle();
    benchmark::DoNotOptimize(sum);
  }
  loop.advance(10ms);
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * valuesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(PlainCallbackChain);
BENCHMARK(ValueHolderMapFilter);
BENCHMARK(SwitchMapChurn);

}  // namespace

// Prints the ratios to the plain callback chain after the usual table.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Ratios : benchmark::ConsoleReporter {
    bool ReportContext(const Context& c) override { return ConsoleReporter::ReportContext(c); }
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const auto& r : runs) perValue[r.benchmark_name()] = r.counters.at("ns_per_value").value;
    }
    std::map<std::string, double> perValue;
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double base = reporter.perValue["PlainCallbackChain"];
  if (base > 0) {
    for (const auto& [name, ns] : reporter.perValue)
      std::printf("%-24s %8.1f ns/value  %6.1fx plain callbacks\n", name.c_str(), ns * 1e9, ns / base);
  }
  benchmark::Shutdown();
  return 0;
}
