// The JACK server goes away under an open device and comes back: the plug-in's ports
// refuse to send instead of waiting for the server, the ports leave the list, and
// once a server runs again its ports are found and open.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi_connection/native/backends/linux/linux_backend.h"
#include "midi_connection/native/jack_device.h"
#include "midi_connection/native/midi_device_manager.h"
#include "support/jack/jack_server.h"

namespace midi_connection {
namespace {

using testing::LoopbackDevice;

std::optional<std::string> devicePort(MidiDeviceManager& manager, std::int64_t direction) {
  for (const auto& [handleId, name] : manager.GetMidiDevices(direction)) {
    if (name.find("Mirel") != std::string::npos && name.find("Editor") != std::string::npos) return handleId;
  }
  return std::nullopt;
}

TEST(JackRestartTest, PortsOfAGoneServerRefuseAndANewServerIsFound) {
  auto server = jack_test::JackServer::start();
  ASSERT_TRUE(server->running()) << server->error();
  MidiDeviceManager manager(linux_backend::makeLinuxBackend(), nullptr);
  const std::vector<std::uint8_t> request{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  {
    auto device = std::make_unique<LoopbackDevice>();
    const std::optional<std::string> output = devicePort(manager, 1);
    ASSERT_TRUE(output);
    ASSERT_TRUE(manager.Connect(*output, 1));
    EXPECT_TRUE(manager.SendMessage(*output, request));

    server.reset();
    // Enough blocks to fill the output queue many times over: with no server to
    // drain it, each send must still return at once.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(jack_test::JackServer::waitUntil([&] { return !manager.SendMessage(*output, request); },
                                                 std::chrono::seconds(5)));
    for (int i = 0; i < 10000; ++i) EXPECT_FALSE(manager.SendMessage(*output, request));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(manager.GetMidiDevices(0).empty());
    EXPECT_TRUE(manager.GetMidiDevices(1).empty());
    EXPECT_TRUE(manager.Disconnect(*output, 1));
    // The stand-in device is a client of the dead server too: once it knows, it
    // leaves its clients alone as it goes.
    EXPECT_TRUE(jack_test::JackServer::waitUntil([&] { return device->gone(); }, std::chrono::seconds(5)));
    device.reset();
  }

  server = jack_test::JackServer::start();
  ASSERT_TRUE(server->running()) << server->error();
  LoopbackDevice device;
  std::optional<std::string> output;
  ASSERT_TRUE(jack_test::JackServer::waitUntil([&] { return (output = devicePort(manager, 1)).has_value(); },
                                               std::chrono::seconds(5)));
  ASSERT_TRUE(manager.Connect(*output, 1));
  // A block sent before the new connection carries, or in a cycle the dummy driver
  // skips, is lost: send again until the device has one.
  bool heard = false;
  for (int attempt = 0; attempt < 5 && !heard; ++attempt) {
    EXPECT_TRUE(manager.SendMessage(*output, request));
    heard = jack_test::JackServer::waitUntil([&] { return device.received() >= 1; }, std::chrono::seconds(1));
  }
  EXPECT_TRUE(heard);
}

}  // namespace
}  // namespace midi_connection
