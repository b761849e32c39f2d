#pragma once

// The whole programs: the real mirel-editor (offscreen) and mirel-sim, a simulated
// device, on a JACK server of the test program's own, with a system bus of its own
// (and a logind on it) standing for the computer's. A test starts the simulator (with
// options and a script), then the editor, drives the simulator through its standard
// input and the bus, and asserts on the simulator's traffic log and the editor's log.
//
// Real time is waited for here, always with a bound (eventually()). A failing test
// prints the end of every log; its files stay in the folder it names.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/traffic.h"
#include "jack_midi/jack_midi_client.h"
#include "support/dbus/private_system_bus.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace e2e {

// Reads what another process appends to a file, one complete line at a time.
class FollowedFile {
 public:
  explicit FollowedFile(std::string path) : path_(std::move(path)) {}
  // The complete lines appended since the last call.
  std::vector<std::string> newLines();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::size_t offset_ = 0;
  std::string partial_;
};

// How the simulated device starts.
struct SimStart {
  std::vector<std::string> options;  // more options of mirel-sim ("--firmware", "0110")
  std::vector<std::string> script;   // commands run from its start (a --script file)
};

class EditorAndDevice : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  // Checks that the editor is still running (it never crashes on anything a device
  // sends) and ends cleanly on SIGTERM, stops the simulator and waits until both
  // programs' ports have left the server.
  void TearDown() override;

  // Starts mirel-sim and waits for its ports.
  void startSim(const SimStart& start = {});
  void startEditor();
  // One command line to the simulator's standard input ("+3000 replug" runs 3 s later).
  void sim(const std::string& command);

  // Polls `condition` until it holds or `limit` has passed; its last value.
  static bool eventually(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(15));

  // The traffic log and the editor's log so far (read anew on every call).
  const std::vector<Entry>& traffic();
  const std::vector<std::string>& editorLog();
  // How many lines of the editor's log start with `prefix`.
  std::size_t editorLines(std::string_view prefix);

  // Waits for a whole initialization from traffic entry `from` on, followed by
  // `keepAlives` acknowledged keep-alives, and checks its order (initializedInOrder).
  // `end`: the index after the initialization's last entry.
  testing::AssertionResult initializes(std::size_t from, int keepAlives, std::size_t* end = nullptr);

  // The JACK ports the editor has open.
  std::vector<std::string> editorPorts() const;

  // Sends SIGTERM to the editor (or the program `child`), as the session ending does,
  // and waits up to `limit` for it to end: its exit status, or none when it had to be
  // killed. The editor is gone afterwards.
  std::optional<int> quitEditor(std::chrono::milliseconds limit);
  static std::optional<int> quit(test_support::ChildProcess& child, std::chrono::milliseconds limit);

  // The program's JACK server, to pause and resume.
  static jack_test::JackServer& server() { return *server_; }
  // A new JACK server in place of one that a program left with open ports while it
  // stood still: a synchronous server then waits for that program for good. The
  // simulator, a client of the old one, is killed with it.
  void renewServer();

  static dbus_test::PrivateSystemBus& bus() { return *bus_; }
  // The test's folder: its logs (the simulator's output is sim.out), files it writes.
  const std::string& folder() const { return folder_; }
  dbus_test::FakeLogind& logind() { return *logind_; }

 private:
  std::vector<std::string> midiPorts(std::string_view containing) const;
  std::string tails();

  static std::unique_ptr<jack_test::JackServer> server_;
  static std::unique_ptr<jack_midi::Client> ports_;
  static std::unique_ptr<dbus_test::PrivateSystemBus> bus_;

  std::string folder_;
  std::string client_;
  std::optional<dbus_test::FakeLogind> logind_;
  std::optional<test_support::ChildProcess> sim_;
  std::optional<test_support::ChildProcess> editor_;
  std::optional<FollowedFile> trafficFile_;
  std::optional<FollowedFile> editorFile_;
  std::vector<Entry> traffic_;
  std::vector<std::string> editorLog_;
};

}  // namespace e2e
