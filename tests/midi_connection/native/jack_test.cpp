// The plug-in with its Linux backend (RtMidi) on a real JACK server: a private
// jackd with the dummy driver, a loop-back client standing in for the device, and
// the plug-in driven through its channels as the host drives it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "channels/plugin_loader.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "midi_connection/native/backends/linux/linux_backend.h"
#include "midi_connection/native/ferry.h"
#include "midi_connection/native/ferry_harness.h"
#include "midi_connection/native/jack_device.h"
#include "support/jack/jack_server.h"
#include "support/watchdog.h"

namespace midi_connection {
namespace {

using std::chrono::milliseconds;
using testing::args;
using testing::Bytes;
using testing::LoopbackDevice;
using testing::messageEvent;
using testing::MethodReply;
using testing::Value;
using testing::ValueList;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Generous: a wait ends as soon as its condition holds, and on a loaded two-core machine
// JACK's news and the dummy driver's cycles can lag by seconds.
constexpr milliseconds kServerTimeout{15000};
constexpr milliseconds kBlockPatience{2000};

// A SysEx message of `size` bytes, F0 .. F7, with a recognisable body.
Bytes sysex(std::size_t size) {
  Bytes message(size);
  for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<std::uint8_t>(i % 0x7F);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

class JackEnvironment {
 public:
  static void start() {
    server_ = jack_test::JackServer::start();
    ASSERT_TRUE(server_->running()) << server_->error();
  }
  static void stop() { server_.reset(); }
  static jack_test::JackServer& server() { return *server_; }

 private:
  static inline std::unique_ptr<jack_test::JackServer> server_;
};

// How the plug-in gets into the host: registered from this program (with the backend
// linked in), or loaded from libferry.so as the editor loads it.
enum class Loading { linkedIn, sharedLibrary };
void PrintTo(Loading loading, std::ostream* out) {
  *out << (loading == Loading::linkedIn ? "linked in" : "shared library");
}

class FerryOnJackTest : public ::testing::TestWithParam<Loading>, public testing::FerryHarness {
 protected:
  static void SetUpTestSuite() { JackEnvironment::start(); }
  static void TearDownTestSuite() { JackEnvironment::stop(); }

  void SetUp() override {
    if (GetParam() == Loading::linkedIn) {
      Ferry::RegisterWithRegistrar(*plugin_sdk::PluginRegistrar::forHandle(host_->ref()),
                                   linux_backend::makeLinuxBackend());
    } else {
      loader_ = std::make_unique<channels::PluginLoader>(messenger_.plugins(), FERRY_PLUGIN_DIR);
      ASSERT_TRUE(loader_->load({"ferry", "FerryCApiRegisterWithRegistrar"}));
    }
  }
  void TearDown() override { loader_.reset(); }

  // The handle id of the first port of `direction` whose name contains "Mirel" and
  // "Editor", as the editor picks it.
  std::optional<std::string> devicePort(int direction) {
    for (const auto& [handleId, name] : ports(direction)) {
      if (name.find("Mirel") != std::string::npos && name.find("Editor") != std::string::npos) return handleId;
    }
    return std::nullopt;
  }
  std::vector<std::string> portNames(int direction) {
    std::vector<std::string> names;
    for (const auto& [handleId, name] : ports(direction)) names.push_back(name);
    return names;
  }
  // (handle id, name) of every listed port, in the plug-in's order.
  std::vector<std::pair<std::string, std::string>> ports(int direction) {
    std::vector<std::pair<std::string, std::string>> listed;
    const Value devices = result("getMidiDevices", args({{Value("direction"), Value(direction)}}));
    const ValueList* list = devices.asList();
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return listed;
    for (const Value& port : *list) {
      const Value* handleId = port.find("handleId");
      const Value* name = port.find("name");
      if (handleId && name && handleId->asText() && name->asText()) listed.emplace_back(*handleId->asText(), *name->asText());
    }
    return listed;
  }

  // Lists and opens the device's ports; the pair of handle ids.
  void connectDevice() {
    input_ = devicePort(0);
    output_ = devicePort(1);
    ASSERT_TRUE(input_ && output_) << "the device's ports are not listed";
    ASSERT_EQ(result("connect", args({{Value("handleId"), Value(*input_)}, {Value("direction"), Value(0)}})),
              Value(true));
    ASSERT_EQ(result("connect", args({{Value("handleId"), Value(*output_)}, {Value("direction"), Value(1)}})),
              Value(true));
  }
  Value send(const Bytes& message) {
    return result("sendMessage", args({{Value("handleId"), Value(*output_)}, {Value("msg"), Value(message)}}));
  }
  bool received(const Bytes& block) {
    for (const Value& event : app_.values(kMessageEventChannel)) {
      if (event == messageEvent(*input_, block)) return true;
    }
    return false;
  }
  // Without real-time scheduling the dummy driver skips a cycle now and then on a busy
  // machine, and a block in flight then is lost (as a cable can lose one): a block
  // that does not come back within a while is sent again, a few times at most.
  bool roundTrip(const Bytes& block) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (send(block) != Value(true)) return false;
      if (pumpUntil([&] { return received(block); }, kBlockPatience)) return true;
    }
    return false;
  }
  // The same for blocks the device sends by itself; `expected` is what arrives.
  bool fromDevice(LoopbackDevice& device, const Bytes& block, const Bytes& expected) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      device.send(block);
      if (pumpUntil([&] { return received(expected); }, kBlockPatience)) return true;
    }
    return false;
  }
  // Every event is one of `blocks` (a block sent again may arrive twice), and each
  // block's first arrival is in the order given.
  void expectOnly(const std::vector<Bytes>& blocks) {
    std::vector<Value> firsts;
    for (const Value& event : app_.values(kMessageEventChannel)) {
      bool known = false;
      for (const Bytes& block : blocks) known = known || event == messageEvent(*input_, block);
      EXPECT_TRUE(known) << testing::describe(event);
      if (std::find(firsts.begin(), firsts.end(), event) == firsts.end()) firsts.push_back(event);
    }
    std::vector<Value> expected;
    for (const Bytes& block : blocks) expected.push_back(messageEvent(*input_, block));
    EXPECT_EQ(firsts, expected);
  }

  std::unique_ptr<channels::PluginLoader> loader_;
  std::optional<std::string> input_;
  std::optional<std::string> output_;
};

TEST_P(FerryOnJackTest, ListsTheDevicesPortsByFullNameAndNeverItsOwn) {
  LoopbackDevice device;
  // RtMidi's full JACK names: client, colon, port.
  EXPECT_THAT(portNames(0), Contains(::testing::MatchesRegex("Mirel(-[0-9]+)?:Editor")));
  EXPECT_THAT(portNames(1), Contains(::testing::MatchesRegex("Mirel(-[0-9]+)?:Editor")));
  for (const auto& [handleId, name] : ports(0)) EXPECT_EQ(handleId, name) << "the handle id is the full name";
  connectDevice();
  // Opening made a port of ours on each side; neither is listed.
  for (int direction : {0, 1}) {
    for (const std::string& name : portNames(direction)) EXPECT_EQ(name.find("ferry"), std::string::npos) << name;
  }
}

TEST_P(FerryOnJackTest, SysExRoundTripThroughTheLoopbackClient) {
  LoopbackDevice device;
  listen(kMessageEventChannel);
  connectDevice();
  const Bytes request = sysex(15);
  const Bytes large = sysex(linux_backend::kJackMaxBlockBytes);
  ASSERT_TRUE(roundTrip(request));
  ASSERT_TRUE(roundTrip(large));
  expectOnly({request, large});
}

TEST_P(FerryOnJackTest, BlockLargerThanJackCarriesIsRefused) {
  LoopbackDevice device;
  listen(kMessageEventChannel);
  connectDevice();
  const int before = device.received();
  EXPECT_EQ(send(sysex(linux_backend::kJackMaxBlockBytes + 1)), Value(false));
  // Nothing half-sent clogs the port: the next block goes through whole.
  ASSERT_TRUE(roundTrip(sysex(20)));
  expectOnly({sysex(20)});
  EXPECT_GE(device.received(), before + 1);
  for (const Value& event : app_.values(kMessageEventChannel)) EXPECT_EQ(event, messageEvent(*input_, sysex(20)));
}

TEST_P(FerryOnJackTest, ShortMessagesArriveAsThreeBytes) {
  LoopbackDevice device;
  listen(kMessageEventChannel);
  connectDevice();
  ASSERT_TRUE(fromDevice(device, {0xC0, 0x05}, {0xC0, 0x05, 0x00}));
  ASSERT_TRUE(fromDevice(device, {0xF8}, {0xF8, 0x00, 0x00}));
  ASSERT_TRUE(fromDevice(device, {0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x40}));
  expectOnly({{0xC0, 0x05, 0x00}, {0xF8, 0x00, 0x00}, {0x90, 0x3C, 0x40}});
}

TEST_P(FerryOnJackTest, NotifiesWhenTheDeviceComesAndGoes) {
  listen(kNotificationEventChannel);
  // The device watch ticks on virtual time; each round moves it one period on. JACK's
  // news and the ticks both report, in either order: a change may be told twice (the
  // editor waits for a burst to end), never a wrong one.
  const milliseconds tick{1000};
  const auto events = [&] {
    std::vector<Value> told;
    for (const Value& event : app_.values(kNotificationEventChannel))
      if (told.empty() || told.back() != event) told.push_back(event);
    return told;
  };
  auto device = std::make_unique<LoopbackDevice>();
  ASSERT_TRUE(pumpUntil([&] { return !events().empty(); }, kServerTimeout, tick));
  EXPECT_THAT(events(), ElementsAre(Value(1)));
  device.reset();
  ASSERT_TRUE(pumpUntil([&] { return events().size() >= 2; }, kServerTimeout, tick));
  EXPECT_THAT(events(), ElementsAre(Value(1), Value(2)));
}

// JACK's own news of ports: virtual time stands still here, so no count is ever polled.
TEST_P(FerryOnJackTest, JacksNewsReportsTheDeviceAtOnceAndAQuickReplugUnderNewHandleIds) {
  listen(kNotificationEventChannel);
  listen(kMessageEventChannel);
  const auto events = [&] { return app_.values(kNotificationEventChannel); };
  auto device = std::make_unique<LoopbackDevice>();
  ASSERT_TRUE(pumpUntil([&] { return !events().empty(); }, kServerTimeout));
  EXPECT_EQ(events().back(), Value(1));
  connectDevice();
  const std::optional<std::string> oldInput = input_;
  ASSERT_TRUE(roundTrip(sysex(15)));

  // Unplugged and plugged in again at once: the same names, the same JACK port ids.
  const std::size_t seen = events().size();
  device.reset();
  device = std::make_unique<LoopbackDevice>();
  ASSERT_TRUE(device->open());
  ASSERT_TRUE(pumpUntil(
      [&] {
        const std::optional<std::string> now = devicePort(0);
        return now && now != oldInput && events().size() > seen && events().back() == Value(1);
      },
      kServerTimeout))
      << "the device's input now: " << devicePort(0).value_or("none") << ", before: " << oldInput.value_or("none")
      << "; reports since the replug: " << ::testing::PrintToString(std::vector<Value>(
                                                 events().begin() + static_cast<std::ptrdiff_t>(seen), events().end()));
  const std::vector<Value> after = events();
  EXPECT_THAT(std::vector<Value>(after.begin() + static_cast<std::ptrdiff_t>(seen), after.end()), Contains(Value(2)))
      << "the port that went is reported gone";
  EXPECT_THAT(*devicePort(0), StartsWith("Mirel:Editor+"));

  // The old ids are gone; the new pair opens and carries messages.
  EXPECT_EQ(result("connect", args({{Value("handleId"), Value(*oldInput)}, {Value("direction"), Value(0)}})),
            Value(false));
  app_.clear(kMessageEventChannel);
  connectDevice();
  EXPECT_NE(input_, oldInput);
  EXPECT_TRUE(roundTrip(sysex(15)));
}

TEST_P(FerryOnJackTest, DeviceThatVanishesWhileOpenRefusesToSend) {
  auto device = std::make_unique<LoopbackDevice>();
  listen(kMessageEventChannel);
  connectDevice();
  device.reset();
  ASSERT_TRUE(pumpUntil([&] { return !devicePort(1); }, kServerTimeout));
  EXPECT_EQ(send(sysex(15)), Value(false));
  EXPECT_EQ(result("disconnect", args({{Value("handleId"), Value(*input_)}, {Value("direction"), Value(0)}})),
            Value(true));
  EXPECT_EQ(result("disconnect", args({{Value("handleId"), Value(*output_)}, {Value("direction"), Value(1)}})),
            Value(true));
  EXPECT_EQ(result("connect", args({{Value("handleId"), Value(*output_)}, {Value("direction"), Value(1)}})),
            Value(false));
  EXPECT_THAT(app_.values(kMessageEventChannel), IsEmpty());
}

// The server stops answering (SIGSTOP) under the open device: closing and opening
// ports waits for it, but on the plug-in's port thread. The loop goes on turning and
// answers nothing yet; once the server runs again every call is answered in order and
// the device's pair works again. Should the loop wait for the server, the watchdog lets
// the server go on after a while, and the test says so.
TEST_P(FerryOnJackTest, AStalledServerHoldsUpNoCallAndTheDeviceWorksAgainWhenItAnswers) {
  LoopbackDevice device;
  listen(kMessageEventChannel);
  connectDevice();
  ASSERT_TRUE(roundTrip(sysex(15)));

  ASSERT_TRUE(JackEnvironment::server().pause());
  test_support::Watchdog watchdog(kServerTimeout, [] { JackEnvironment::server().resume(); });
  std::vector<std::string> answered;
  const auto ask = [&](const char* method, int direction, const std::string& handleId) {
    app_.call(kDeviceMethodChannel, method, args({{Value("handleId"), Value(handleId)}, {Value("direction"), Value(direction)}}),
              [&answered, method](std::optional<MethodReply> reply) {
                answered.push_back(std::string(method) + (reply && reply->result == Value(true) ? " true" : " false"));
              });
  };
  ask("disconnect", 0, *input_);
  ask("disconnect", 1, *output_);
  ask("connect", 0, *input_);
  ask("connect", 1, *output_);
  // A second of the loop with its timers, the device watch's among them, while the
  // server stands still.
  int turns = 0;
  pumpUntil([&] { return ++turns >= 100; }, kServerTimeout, milliseconds(10));
  EXPECT_FALSE(watchdog.fired()) << "the loop waited for the stalled server";
  EXPECT_THAT(answered, IsEmpty()) << "closing a port does not wait for the server";
  watchdog.disarm();

  ASSERT_TRUE(JackEnvironment::server().resume());
  ASSERT_TRUE(pumpUntil([&] { return answered.size() == 4; }, kServerTimeout));
  EXPECT_THAT(answered, ElementsAre("disconnect true", "disconnect true", "connect true", "connect true"));
  app_.clear(kMessageEventChannel);
  EXPECT_TRUE(roundTrip(sysex(16)));
}

// The host goes while the server stands still and a port is closing: it goes at once,
// and the plug-in's ports leave the server once it runs again.
TEST_P(FerryOnJackTest, HostGoesAtOnceWhileTheServerStallsAndThePortsLeaveWhenItAnswers) {
  LoopbackDevice device;
  listen(kMessageEventChannel);
  connectDevice();
  const auto ownPorts = [] {
    std::vector<std::string> ours;
    const std::unique_ptr<jack_midi::Client> lister = jack_midi::Client::open("Port lister");
    if (!lister) return ours;
    for (const std::string& name : lister->ports(jack_midi::Client::Kind::all))
      if (name.find(":ferry-") != std::string::npos) ours.push_back(name);
    return ours;
  };
  ASSERT_THAT(ownPorts(), ::testing::SizeIs(2));

  ASSERT_TRUE(JackEnvironment::server().pause());
  test_support::Watchdog watchdog(kServerTimeout, [] { JackEnvironment::server().resume(); });
  bool answered = false;
  app_.call(kDeviceMethodChannel, "disconnect", args({{Value("handleId"), Value(*input_)}, {Value("direction"), Value(0)}}),
            [&](std::optional<MethodReply>) { answered = true; });
  int turns = 0;
  pumpUntil([&] { return ++turns >= 20; }, kServerTimeout, milliseconds(10));
  loader_.reset();
  host_.reset();
  EXPECT_FALSE(watchdog.fired()) << "the host waited for the stalled server";
  scheduler_.runUntilIdle();
  EXPECT_TRUE(answered) << "every call is answered";
  watchdog.disarm();

  ASSERT_TRUE(JackEnvironment::server().resume());
  EXPECT_TRUE(jack_test::JackServer::waitUntil([&] { return ownPorts().empty(); }, kServerTimeout))
      << ::testing::PrintToString(ownPorts());
}

INSTANTIATE_TEST_SUITE_P(Loading, FerryOnJackTest, ::testing::Values(Loading::linkedIn, Loading::sharedLibrary),
                         [](const ::testing::TestParamInfo<Loading>& param) {
                           return param.param == Loading::linkedIn ? std::string("LinkedIn")
                                                                   : std::string("SharedLibrary");
                         });

// Test programs start together: a name whose lock another program holds is passed
// over even while that program's server does not answer yet, so that no program goes
// on with another's server (paused by the other's tests, gone when it ends).
TEST(JackServerNames, ANameAnotherProgramHoldsIsPassedOver) {
  const char* own = std::getenv("JACK_DEFAULT_SERVER");
  const std::string restore = own ? own : "";
  const auto name = [](int i) { return "mirel-test-" + std::to_string(i % 8); };
  const int first = static_cast<int>(getpid() % 8);
  const std::string free = name(first + 7);  // the last name this program would try
  std::vector<int> held;
  for (int i = 0; i < 7; ++i) {
    const int fd = ::open(("/tmp/" + name(first + i) + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::flock(fd, LOCK_EX | LOCK_NB);  // held here, or already by another program
    held.push_back(fd);
  }
  const int probe = ::open(("/tmp/" + free + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  const bool freeNow = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0 && !jack_test::JackServer::answers(free);
  if (probe >= 0) ::close(probe);
  if (freeNow) {
    const auto server = jack_test::JackServer::start();
    EXPECT_TRUE(server->running()) << server->error();
    EXPECT_EQ(server->name(), free);
  }
  for (const int fd : held) ::close(fd);
  setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);
  if (!freeNow) GTEST_SKIP() << free << " is another program's now";
}

}  // namespace
}  // namespace midi_connection
