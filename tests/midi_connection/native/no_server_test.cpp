// The Linux backend on a machine without a MIDI server: no /dev/snd here, and the
// JACK server this program is pointed at does not exist. Nothing is listed, nothing
// opens, nothing hangs, and no server is started on the way.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include "midi_connection/native/backends/linux/linux_backend.h"
#include "midi_connection/native/midi_device_manager.h"

namespace midi_connection {
namespace {

class NoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A server name nobody runs, and a ~/.jackdrc with which any client that asks
    // for a server would get one started (the dummy driver needs no hardware): only
    // the backend's own care keeps a server from starting.
    setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);
    unsetenv("JACK_NO_START_SERVER");
    home_ = std::filesystem::temp_directory_path() / serverName_;
    std::filesystem::create_directories(home_);
    std::ofstream(home_ / ".jackdrc") << "/usr/bin/jackd --no-realtime -d dummy -r 48000 -p 64\n";
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    stopServersStartedHere();
    std::filesystem::remove_all(home_);
  }

  // Only when the test fails: a server started on this program's behalf carries the
  // program's private server name in its environment; stop exactly those.
  void stopServersStartedHere() const {
    const std::string marker = "JACK_DEFAULT_SERVER=" + serverName_;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream environ(entry.path() / "environ");
      std::string variable;
      while (std::getline(environ, variable, '\0')) {
        if (variable == marker && std::stoi(pid) != getpid()) kill(std::stoi(pid), SIGKILL);
      }
    }
  }
  static bool serverAnswers(const std::string& name) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &status, name.c_str());
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
  }

  std::string serverName_ = "ferry-absent-" + std::to_string(getpid());
  std::filesystem::path home_;
};

TEST_F(NoServerTest, ListsNothingOpensNothingAndStartsNoServer) {
  const auto started = std::chrono::steady_clock::now();
  MidiDeviceManager manager(linux_backend::makeLinuxBackend(), nullptr);
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(manager.GetMidiDevices(0).empty());
    EXPECT_TRUE(manager.GetMidiDevices(1).empty());
  }
  EXPECT_TRUE(manager.GetMidiSystems().empty()) << "neither the ALSA sequencer nor a JACK server answers";
  EXPECT_FALSE(manager.Connect("Mirel:Editor", 0));
  EXPECT_FALSE(manager.SendMessage("Mirel:Editor", std::vector<std::uint8_t>{0xF0, 0xF7}));
  // Polling as the device watch does.
  auto backend = linux_backend::makeLinuxBackend();
  for (int tick = 0; tick < 10; ++tick) {
    EXPECT_EQ(backend->countPorts(PortDirection::input), 0u);
    EXPECT_EQ(backend->countPorts(PortDirection::output), 0u);
  }
  EXPECT_FALSE(serverAnswers(serverName_)) << "a JACK server was started";
  // Failing soft is quick: each look for a server is one refused connection.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace midi_connection
