// A plain JACK MIDI client with the editor's ports: one input and one output port, each
// on a client of its own as the MIDI plug-in opens them, connected to the device's
// ports and doing nothing else: the reference of the editor's idle figures
// (bench_editor_process). Prints "connected" once its ports are connected; ends on
// SIGTERM or Ctrl-C, closing its ports (a client that dies with open ports stalls the
// server).
//
// Run: build/<preset>/bin/bench_plain_jack_client <the device's JACK client name>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "jack_midi/jack_midi_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <the device's JACK client name>\n", argv[0]);
    return 2;
  }
  const std::string device = argv[1];
  // Blocked before libjack starts its threads, so only sigwait() below sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::optional<std::string> source, destination;
  if (auto lister = jack_midi::Client::open("bench-plain-list")) {
    for (const auto& p : lister->ports(jack_midi::Client::Kind::sources))
      if (p.rfind(device + ":", 0) == 0 || p.rfind(device + "-", 0) == 0) source = p;
    for (const auto& p : lister->ports(jack_midi::Client::Kind::destinations))
      if (p.rfind(device + ":", 0) == 0 || p.rfind(device + "-", 0) == 0) destination = p;
  }
  if (!source || !destination) {
    std::fprintf(stderr, "no ports of %s on the JACK server\n", device.c_str());
    return 1;
  }
  std::atomic<std::size_t> received{0};
  auto in = jack_midi::InputPort::open("bench-plain", "in", [&](std::span<const std::uint8_t>) { ++received; });
  auto out = jack_midi::OutputPort::open("bench-plain", "out");
  if (!in || !out || !in->connect(*source) || !out->connect(*destination)) {
    std::fprintf(stderr, "cannot connect to %s and %s\n", source->c_str(), destination->c_str());
    return 1;
  }
  std::printf("connected\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&signals, &signal);
  in.reset();
  out.reset();
  std::printf("%zu blocks received\n", received.load());
  return 0;
}
