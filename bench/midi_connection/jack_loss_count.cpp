// How many round trips a JACK server on the dummy driver loses between a plain client of
// our own and mirel-sim, with the server in its default (asynchronous) mode and in
// synchronous mode (`jackd -S`), measured one after the other in the same run, while
// busy threads load the machine as a parallel test run does.
//
// Each round trip is one keep-alive request, never sent again; the next one goes when
// its acknowledgement came or after 250 ms. Lost: requests minus acknowledgements.
//
// Run by hand: build/<preset>/bin/jack_loss_count [round trips] [busy threads]
// (defaults 400 and 2).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "jack_midi/jack_midi_client.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool fileHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Threads that spin until the object goes.
class BusyLoad {
 public:
  explicit BusyLoad(int threads) {
    for (int i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyLoad() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

struct Count {
  int lost = 0;
  int sent = 0;
};

// `count` keep-alive round trips with the simulator `simClient`; none when the
// connection could not be made.
std::optional<Count> countLosses(const std::string& simClient, int count, int busyThreads) {
  auto lister = jack_midi::Client::open("loss-list");
  if (!lister) return std::nullopt;
  std::optional<std::string> source, destination;
  for (const auto& p : lister->ports(jack_midi::Client::Kind::sources))
    if (p.find(simClient) != std::string::npos) source = p;
  for (const auto& p : lister->ports(jack_midi::Client::Kind::destinations))
    if (p.find(simClient) != std::string::npos) destination = p;
  if (!source || !destination) return std::nullopt;
  std::atomic<int> answers{0};
  auto in = jack_midi::InputPort::open("loss-count", "in", [&](std::span<const std::uint8_t> block) {
    if (block.size() == 7 && block[5] == 0x0B) ++answers;
  });
  auto out = jack_midi::OutputPort::open("loss-count", "out");
  if (!in || !out || !in->connect(*source) || !out->connect(*destination)) return std::nullopt;
  const std::uint8_t keepAlive[] = {0xF0, 0x52, 0x00, 0x00, 0x31, 0x0B, 0xF7};
  // A connection just made may take a cycle or two to carry.
  for (int tries = 0; answers.load() == 0 && tries < 100; ++tries) {
    out->send(keepAlive);
    std::this_thread::sleep_for(20ms);
  }
  if (answers.load() == 0) return std::nullopt;
  std::this_thread::sleep_for(300ms);  // late answers of the tries

  BusyLoad load(busyThreads);
  const int first = answers.load();
  Count result;
  for (int i = 0; i < count; ++i) {
    const int before = answers.load();
    out->send(keepAlive);
    ++result.sent;
    const auto deadline = Clock::now() + 250ms;
    while (answers.load() == before && Clock::now() < deadline) std::this_thread::sleep_for(200us);
  }
  std::this_thread::sleep_for(1s);  // answers still on their way are not lost
  result.lost = result.sent - (answers.load() - first);
  return result;
}

std::optional<Count> measure(bool synchronous, int count, int busyThreads) {
  jack_test::JackServer::Options options;
  options.synchronous = synchronous;
  auto server = jack_test::JackServer::start(options);
  if (!server || !server->running()) {
    std::fprintf(stderr, "no JACK server: %s\n", server ? server->error().c_str() : "");
    return std::nullopt;
  }
  const std::string name = "MirelLoss" + std::to_string(::getpid());
  const std::string output = (std::filesystem::temp_directory_path() / (name + ".out")).string();
  test_support::ChildProcess::Options childOptions;
  childOptions.outputFile = output;
  childOptions.inputPipe = true;
  auto sim = test_support::ChildProcess::start({MIREL_SIM_PATH, "--client-name", name}, childOptions);
  if (!sim || !jack_test::JackServer::waitUntil([&] { return fileHas(output, " on JACK"); }, 20s)) {
    std::fprintf(stderr, "mirel-sim did not start\n");
    return std::nullopt;
  }
  auto result = countLosses(name, count, busyThreads);
  sim->stop();
  std::filesystem::remove(output);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 400;
  const int busyThreads = argc > 2 ? std::atoi(argv[2]) : 2;
  if (count <= 0 || busyThreads < 0) {
    std::fprintf(stderr, "usage: jack_loss_count [round trips > 0] [busy threads >= 0]\n");
    return 2;
  }
  std::printf("keep-alive round trips lost, JACK dummy 48 kHz / %d frames, %d busy threads\n",
              jack_test::kDefaultPeriod, busyThreads);
  std::printf("| server mode | lost | of |\n|---|---|---|\n");
  for (const bool synchronous : {false, true}) {
    const auto result = measure(synchronous, count, busyThreads);
    if (!result) return 1;
    std::printf("| %s | %d | %d |\n", synchronous ? "synchronous (-S)" : "asynchronous (default)", result->lost,
                result->sent);
  }
  return 0;
}
