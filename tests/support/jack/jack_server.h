#pragma once

// A JACK server for one test program: the dummy driver, no real-time scheduling, no
// sound hardware, synchronous mode, under a name no other running server has. The name goes into this
// process's JACK_DEFAULT_SERVER, so every JACK client the program opens (and the
// programs it starts) talks to it; JACK_NO_START_SERVER is set so no client ever
// starts one by itself. The server dies with the test program, however it ends.
//
// Clients of the test talk MIDI through jack_midi::Client (src/jack_midi), whose
// ports close safely, never through RtMidi's JACK API.
//
//   static std::unique_ptr<jack_test::JackServer> server;
//   static void SetUpTestSuite() { server = jack_test::JackServer::start(); ASSERT_TRUE(server->running()); }
//   static void TearDownTestSuite() { server.reset(); }
//
// Waiting for a real server is the one place where tests spend real time: poll with
// waitUntil() and a bounded deadline, never sleep a fixed time as the assertion.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/process/child_process.h"

namespace jack_test {

// Frames per cycle. Clients built with a sanitizer run several times slower and, on a
// busy machine (the tests run two at a time), miss 64-frame (1.3 ms) deadlines: the
// server then drops their cycle's MIDI, so a large block or a device's one-off message
// never arrives. They get 512 frames (10.7 ms).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kDefaultPeriod = 512;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kDefaultPeriod = 512;
#else
inline constexpr int kDefaultPeriod = 64;
#endif
#else
inline constexpr int kDefaultPeriod = 64;
#endif

class JackServer {
 public:
  struct Options {
    // Empty: the first of "mirel-test-0" … "mirel-test-7" on which no server runs.
    std::string name;
    int sampleRate = 48000;
    int period = kDefaultPeriod;
    // Synchronous mode (`jackd -S`): each cycle waits until every client has run
    // (up to clientTimeout). Without it a client that the busy machine makes late
    // for the dummy driver's deadline loses that cycle's MIDI, which no test should
    // see as the editor's fault. Off only to measure that loss.
    bool synchronous = true;
    std::chrono::milliseconds clientTimeout{5000};
    std::chrono::milliseconds startTimeout{10000};
  };

  // Starts `jackd --no-realtime -d dummy` and waits until it answers; with a name
  // given, uses the server of that name when one already answers. Check running();
  // error() says why not (with the end of the server's output).
  static std::unique_ptr<JackServer> start(Options options);
  static std::unique_ptr<JackServer> start() { return start(Options{}); }

  // Stops the server if this object started it (SIGTERM, then SIGKILL after 5 s).
  // The server also ends when the test program ends in any other way (see
  // test_support::ChildProcess).
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool running() const { return running_; }
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }
  // Whether this object started the server (false: one was already running).
  bool started() const { return process_.has_value(); }

  // Stops the server's process where it stands (SIGSTOP), as a server that stalls: its
  // clients' calls wait for it, their ports carry nothing. resume() (SIGCONT) lets it
  // go on. Only for a server this object started (false otherwise); the destructor
  // resumes a paused server before it stops it. Any thread.
  bool pause();
  bool resume();

  // Whether a client can connect to the server now (never starts one). Opens and
  // closes a client: call it only while no other JACK client of this program comes or
  // goes (the suite's set-up), as jack_client_close may otherwise hang (see the
  // plug-in's README).
  static bool answers(const std::string& name);

  // Polls `condition` every few milliseconds until it holds or `timeout` has passed;
  // returns its last value.
  static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

 private:
  JackServer() = default;
  static constexpr int kNamePool = 8;
  static constexpr std::chrono::seconds kWaitForAName{300};
  static std::unique_ptr<JackServer> startNamed(const std::string& name, const Options& options, bool reuse);

  std::string name_;
  std::string logPath_;
  std::string error_;
  std::optional<test_support::ChildProcess> process_;
  bool running_ = false;
  int lockFd_ = -1;  // holds the name while this object lives
  std::atomic<bool> paused_{false};
};

}  // namespace jack_test
