// Round-trip time of a 15-byte request answered by a loop-back client on a real JACK
// server: through the MIDI plug-in's channel path (method call "sendMessage" ->
// plug-in -> JACK -> loop-back -> JACK -> plug-in -> message event on the platform
// thread) against a plain JACK client's ping-pong between the same two ports, measured alternately in the same run.
//
// Run by hand: build/<preset>/bin/bench_ferry_round_trip [samples]
// It starts a private jackd (dummy driver, 48 kHz, 64-frame periods) unless one of
// that name runs. The platform thread is this program's main thread, which spins on
// the loop (as an idle event loop that wakes at once would).


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "core/scheduler.h"
#include "core/virtual_scheduler.h"
#include "midi_connection/channel_names.h"
#include "midi_connection/native/backends/linux/linux_backend.h"
#include "midi_connection/native/ferry.h"
#include "midi_connection/native/ferry_app_end.h"
#include "midi_connection/native/jack_device.h"
#include "support/jack/jack_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using midi_connection::testing::args;
using midi_connection::testing::Bytes;
using midi_connection::testing::FerryAppEnd;
using midi_connection::testing::Value;

using midi_connection::kConnectMethod;
using midi_connection::kDeviceMethodChannel;
using midi_connection::kDirectionKey;
using midi_connection::kGetMidiDevicesMethod;
using midi_connection::kHandleIdKey;
using midi_connection::kInputDirection;
using midi_connection::kMessageEventChannel;
using midi_connection::kMsgKey;
using midi_connection::kNameKey;
using midi_connection::kOutputDirection;
using midi_connection::kSendMessageMethod;

// The 15-byte request (an identity request's size class), with a sequence byte.
Bytes request(std::uint8_t sequence) {
  return {0xF0, 0x52, 0x00, 0x6E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, sequence, 0xF7};
}

// A plain JACK client of our own (jack_midi, as the plug-in's backend uses it)
// connected to the loop-back device's ports.
class RawClient {
 public:
  RawClient() : client_(jack_midi::Client::open("raw")) {
    if (!client_) return;
    const std::optional<std::string> source = find(jack_midi::Client::Kind::sources);
    const std::optional<std::string> destination = find(jack_midi::Client::Kind::destinations);
    if (!source || !destination) return;
    in_ = jack_midi::InputPort::open("raw", "raw-in", [this](std::span<const std::uint8_t>) { ++received_; });
    out_ = jack_midi::OutputPort::open("raw", "raw-out");
    connected_ = in_ && out_ && in_->connect(*source) && out_->connect(*destination);
  }
  bool open() const { return connected_; }
  // Sends and waits (spinning) for the echo: the round trip in microseconds, or none
  // when no echo came within `limit` (a connection just made may not carry yet).
  std::optional<double> roundTrip(const Bytes& message, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const int before = received_.load();
    const auto start = Clock::now();
    out_->send(message);
    while (received_.load() == before) {
      if (Clock::now() - start > limit) return std::nullopt;
      std::this_thread::yield();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  std::optional<std::string> find(jack_midi::Client::Kind kind) const {
    for (const std::string& name : client_->ports(kind)) {
      if (name.find("Mirel") != std::string::npos && name.find("Editor") != std::string::npos) return name;
    }
    return std::nullopt;
  }

  std::atomic<int> received_{0};
  std::unique_ptr<jack_midi::Client> client_;
  std::unique_ptr<jack_midi::InputPort> in_;
  std::unique_ptr<jack_midi::OutputPort> out_;
  bool connected_ = false;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 500;
  auto server = jack_test::JackServer::start();
  if (!server->running()) {
    std::fprintf(stderr, "no JACK server: %s\n", server->error().c_str());
    return 1;
  }
  midi_connection::testing::LoopbackDevice device;

  core::VirtualScheduler loop;
  core::ScopedScheduler useLoop(loop);
  channels::Messenger messenger;
  FerryAppEnd app(messenger.app());
  auto host = std::make_unique<channels::HostRegistrar>(messenger.plugins(), "ferry");
  midi_connection::Ferry::RegisterWithRegistrar(*plugin_sdk::PluginRegistrar::forHandle(host->ref()),
                                                midi_connection::linux_backend::makeLinuxBackend());
  app.collect(kMessageEventChannel);

  auto callAndWait = [&](const std::string& method, const Value& arguments) {
    Value result;
    bool answered = false;
    app.call(kDeviceMethodChannel, method, arguments, [&](std::optional<channels::MethodReply> reply) {
      answered = true;
      if (reply) result = reply->result;
    });
    while (!answered) loop.runUntilIdle();
    return result;
  };
  auto devicePort = [&](int direction) {
    const Value devices = callAndWait(kGetMidiDevicesMethod, args({{Value(kDirectionKey), Value(direction)}}));
    const channels::ValueList* ports = devices.asList();
    for (std::size_t i = 0; ports != nullptr && i < ports->size(); ++i) {
      const Value* name = (*ports)[i].find(kNameKey);
      const Value* handleId = (*ports)[i].find(kHandleIdKey);
      const std::string* nameText = name != nullptr ? name->asText() : nullptr;
      const std::string* handleIdText = handleId != nullptr ? handleId->asText() : nullptr;
      if (nameText != nullptr && handleIdText != nullptr && nameText->find("Mirel") != std::string::npos &&
          nameText->find("Editor") != std::string::npos) {
        return *handleIdText;
      }
    }
    return std::string();
  };
  auto connect = [&](const std::string& handleId, int direction) {
    const Value arguments = args({{Value(kHandleIdKey), Value(handleId)}, {Value(kDirectionKey), Value(direction)}});
    return callAndWait(kConnectMethod, arguments) == Value(true);
  };
  app.call(kMessageEventChannel, "listen", Value(), [](std::optional<channels::MethodReply>) {});
  const std::string input = devicePort(kInputDirection);
  const std::string output = devicePort(kOutputDirection);
  if (input.empty() || output.empty() || !connect(input, kInputDirection) || !connect(output, kOutputDirection)) {
    std::fprintf(stderr, "cannot open the loop-back device's ports\n");
    return 1;
  }
  RawClient raw;
  if (!raw.open()) {
    std::fprintf(stderr, "cannot open the loop-back device's ports with a plain client\n");
    return 1;
  }
  // JACK makes new connections carry within a cycle or two: wait for the first echo.
  for (int attempt = 0; !raw.roundTrip(request(0x7F), std::chrono::milliseconds(100)); ++attempt) {
    if (attempt == 50) {
      std::fprintf(stderr, "no echo on the plain JACK path\n");
      return 1;
    }
  }

  auto ferryRoundTrip = [&](const Bytes& message,
                            std::chrono::milliseconds limit = std::chrono::seconds(5)) -> std::optional<double> {
    loop.runUntilIdle();
    app.clear(kMessageEventChannel);
    const auto start = Clock::now();
    app.call(kDeviceMethodChannel, kSendMessageMethod,
             args({{Value(kHandleIdKey), Value(output)}, {Value(kMsgKey), Value(message)}}),
             [](std::optional<channels::MethodReply>) {});
    // Each echo reaches both clients; wait for this one's event.
    for (;;) {
      loop.runUntilIdle();
      bool seen = false;
      for (const Value& event : app.values(kMessageEventChannel)) {
        const Value* msg = event.find(kMsgKey);
        const Bytes* bytes = msg != nullptr ? msg->asBytes() : nullptr;
        if (bytes != nullptr && *bytes == message) seen = true;
      }
      if (seen) break;
      if (Clock::now() - start > limit) return std::nullopt;
      std::this_thread::yield();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };

  for (int attempt = 0; !ferryRoundTrip(request(0x7E), std::chrono::milliseconds(100)); ++attempt) {
    if (attempt == 50) {
      std::fprintf(stderr, "no echo on the plug-in's path\n");
      return 1;
    }
  }

  // Alternate the two paths; start each sample at a random point of the JACK period,
  // so neither path gets a steady phase advantage.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase(0, 2000);
  std::vector<double> rawTimes, ferryTimes;
  // The dummy driver without real-time scheduling skips a cycle now and then on a
  // busy machine, and a block in flight then is lost on either path: such a sample
  // is counted and taken again.
  int rawLost = 0;
  int ferryLost = 0;
  constexpr std::chrono::milliseconds kLostAfter{250};
  for (int i = -20; i < samples; ++i) {  // the first 20 warm up
    const Bytes message = request(static_cast<std::uint8_t>((i + 20) & 0x7F));
    std::optional<double> rawTime;
    std::optional<double> ferryTime;
    while (!rawTime || !ferryTime) {
      if (rawLost + ferryLost > 50) {
        std::fprintf(stderr, "too many lost round trips (plain %d, plug-in %d)\n", rawLost, ferryLost);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
      if (!rawTime && !(rawTime = raw.roundTrip(message, kLostAfter))) ++rawLost;
      std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
      if (!ferryTime && !(ferryTime = ferryRoundTrip(message, kLostAfter))) ++ferryLost;
    }
    if (i >= 0) {
      rawTimes.push_back(*rawTime);
      ferryTimes.push_back(*ferryTime);
    }
  }
  loop.runUntilIdle();

  const double rawMedian = percentile(rawTimes, 0.5);
  const double ferryMedian = percentile(ferryTimes, 0.5);
  std::printf("15-byte SysEx round trip through a loop-back client, JACK dummy 48 kHz / 64 frames, %d samples each\n",
              samples);
  std::printf("%-28s %10s %10s %10s\n", "path", "p10 us", "median us", "p90 us");
  std::printf("%-28s %10.0f %10.0f %10.0f\n", "plain JACK (baseline)", percentile(rawTimes, 0.1), rawMedian,
              percentile(rawTimes, 0.9));
  std::printf("%-28s %10.0f %10.0f %10.0f\n", "ferry channel path", percentile(ferryTimes, 0.1), ferryMedian,
              percentile(ferryTimes, 0.9));
  std::printf("ratio of medians (ferry / plain): %.3f   (lost and retaken: plain %d, ferry %d)\n",
              ferryMedian / rawMedian, rawLost, ferryLost);
  host.reset();
  loop.runUntilIdle();
  return 0;
}
