/*
 * Checks how the device's input and output ports are found by name, opened as a pair, published,
 * closed and used for sending. The fake connection hands out numbered handles such as in-001 and
 * out-001, so a test can tell exactly which port was chosen. Calls to the service start work that
 * finishes when the loop runs; the fixture's connect() does both, while tests about overlap or
 * immediate effects call the service directly and run the loop later. The rule that runs through
 * the cases is that a pair is published with both ports open or not at all.
 */
#include "providers/device/parameter/midi/midi_device_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/loop/loop_fixture.h"
#include "support/midi/fake_midi_connection.h"

namespace providers {
namespace {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;
using midi_connection::MidiNotification;
using test_support::FakeMidiConnection;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MidiDeviceServiceTest : public test_support::LoopFixture {
 protected:
  void connect(bool force = false) {
    // The opens are answered in the loop, so without the run the pair would not be published when
    // the test looks at current().
    service.connect(force);
    loop.runUntilIdle();
  }
  ConnectedDevice current() const { return service.connectedDevice().value(); }

  FakeMidiConnection midi;
  // The facade is built from midi and the service from the facade, so the three members must keep
  // this order.
  midi_connection::MidiConnection facade{midi};
  MidiDeviceService service{facade};
};

struct TargetCase {
  const char* name;
  std::vector<std::string> ports;  // names in list order
  std::vector<std::string> words;
  std::optional<int> chosen;       // index, or none
};

class TargetRule : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetRule, PicksTheFirstPortNamedMirelWithOneOfTheWords) {
  std::vector<MidiDevice> ports;
  // The handle is the port's index as text, which lets the test compare the result with the
  // expected index. In FirstOfTwo both names match and handle "0" is expected.
  for (std::size_t i = 0; i < GetParam().ports.size(); ++i) ports.push_back({GetParam().ports[i], std::to_string(i)});
  auto found = MidiDeviceService::findTargetDevice(ports, GetParam().words);
  if (!GetParam().chosen) {
    EXPECT_FALSE(found);
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(found->handleId, std::to_string(*GetParam().chosen));
  }
}

// Both parts must be in the name and their case counts. In Midiout3 port 0 contains "Mirel" but
// neither "Editor" nor "MIDIOUT3", so port 1 is chosen; a plain "Editor" fails for want of
// "Mirel".
INSTANTIATE_TEST_SUITE_P(
    Ports, TargetRule,
    ::testing::Values(TargetCase{"Editor", {"Keyboard", "Mirel Editor"}, {"Editor", "MIDIIN3"}, 1},
                      TargetCase{"Midiin3", {"MIDIIN3 (Mirel)"}, {"Editor", "MIDIIN3"}, 0},
                      TargetCase{"Midiout3", {"MIDIIN3 (Mirel)", "MIDIOUT3 (Mirel)"}, {"Editor", "MIDIOUT3"}, 1},
                      TargetCase{"EditorWithoutMirel", {"Editor"}, {"Editor", "MIDIIN3"}, std::nullopt},
                      TargetCase{"CaseDiffers", {"mirel editor"}, {"Editor", "MIDIIN3"}, std::nullopt},
                      TargetCase{"FirstOfTwo", {"Mirel Editor", "Mirel Editor 2"}, {"Editor"}, 0}),
    test_support::RowName());

TEST_F(MidiDeviceServiceTest, ConnectOpensThePairAndLogsEveryPort) {
  // This foreign port takes in-001 and pushes the device's input to in-002, while its output is
  // still out-001. The two halves of a pair therefore need not carry the same number.
  midi.addPort(Direction::input, "Editor");
  midi.addDevice();
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-001"}));
  EXPECT_TRUE(midi.isOpen("in-002"));
  EXPECT_TRUE(midi.isOpen("out-001"));
  EXPECT_THAT(log.lines(), ElementsAre("IN [0] Editor\u3000(handle: in-001)", "IN [1] Mirel Editor\u3000(handle: in-002)",
                                       "OUT[0] Mirel Editor\u3000(handle: out-001)",
                                       "Connect target device(input: in-002, output: out-001)."));
}

TEST_F(MidiDeviceServiceTest, TwoDevicesGiveTheFirstMatchingPortOfEachDirection) {
  // Both devices match the rule, so the place in the port list decides: the first device wins
  // although the second has the name "Mirel Editor".
  midi.addDevice({"MIDIIN3 (Mirel)", "MIDIOUT3 (Mirel)", {}});
  midi.addDevice();
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-001", "out-001"}));
}

TEST_F(MidiDeviceServiceTest, OnlyAnInputPortFoundOpensNothing) {
  // The name fits the rule, so the missing output is the one thing that keeps the input from being
  // opened.
  midi.addPort(Direction::input, "Mirel Editor");
  connect();
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
  EXPECT_EQ(log.lines().back(), "Target device not found.");
}

TEST_F(MidiDeviceServiceTest, AHalfOpenedPairIsClosedAgain) {
  midi.addDevice();
  // The input opens normally and the output is refused, which leaves half a pair for the service
  // to clean up.
  midi.setConnectAnswer("out-001", FakeMidiConnection::Answer::refuse);
  connect();
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);  // the input that did open is closed again
  EXPECT_TRUE(log.contains("Failed to connect target device(input: in-001, output: out-001)."));
}

TEST_F(MidiDeviceServiceTest, APluginErrorWhileOpeningCountsAsAFailure) {
  midi.addDevice();
  midi.setConnectAnswer("in-001", FakeMidiConnection::Answer::fail);
  connect();
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
}

// Two connects that overlap (a port notification during an identity attempt): the
// first one's opens are answered before the second one's. A failure of the first must
// not close a port of the pair the second one opens and publishes.
struct OverlapCase {
  const char* name;
  std::string port;  // the port whose next opens are answered so
  std::vector<FakeMidiConnection::Answer> answers;
  bool paired;
};

class OverlappingConnects : public MidiDeviceServiceTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlappingConnects, APublishedPairHasBothPortsOpen) {
  midi.addDevice();
  // The listed answers are used up in order, one for each open of that port. With one refusal the
  // first connect fails and the second gets through; with two refusals both fail.
  midi.setNextConnectAnswers(GetParam().port, GetParam().answers);
  // The loop does not run between the two calls, so the second connect starts while the first is
  // still waiting for its answers.
  service.connect(false);
  service.connect(false);
  loop.runUntilIdle();
  if (GetParam().paired) {
    EXPECT_EQ(current(), (MidiDeviceInfo{"in-001", "out-001"}));
    EXPECT_TRUE(midi.isOpen("in-001"));
    EXPECT_TRUE(midi.isOpen("out-001"));
  } else {
    EXPECT_FALSE(current());
    EXPECT_EQ(midi.openPorts(), 0u);  // the last failure closes what opened alone
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OverlappingConnects,
    ::testing::Values(OverlapCase{"FirstOutputRefused", "out-001", {FakeMidiConnection::Answer::refuse}, true},
                      OverlapCase{"FirstInputRefused", "in-001", {FakeMidiConnection::Answer::refuse}, true},
                      OverlapCase{"FirstOutputFailsInThePlugin", "out-001", {FakeMidiConnection::Answer::fail}, true},
                      OverlapCase{"BothOutputsRefused", "out-001",
                                  {FakeMidiConnection::Answer::refuse, FakeMidiConnection::Answer::refuse}, false}),
    test_support::RowName());

TEST_F(MidiDeviceServiceTest, APresentPairIsOnlyCheckedOrClosedWhenForced) {
  midi.addDevice();
  connect();
  log.clear();
  connect();
  EXPECT_EQ(log.lines().back(), "Target device is already connected.");
  EXPECT_TRUE(current());
  // A forced connect on a present pair ends with the ports closed and does not open them again. A
  // caller that wants a connection afterwards has to call connect once more.
  connect(true);
  EXPECT_TRUE(log.contains("Force reconnect target device."));
  EXPECT_EQ(log.lines().back(), "Disconnect target device(input: in-001, output: out-001).");
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
}

TEST_F(MidiDeviceServiceTest, AVanishedPairIsForgottenClosedAndTheNewPortsOpened) {
  midi.addDevice();
  connect();
  // Replugging gives the ports new handles, in-002 and out-002. The published pair still names
  // in-001 and out-001, which are no longer listed, and that is how the loss is noticed.
  midi.unplug();
  midi.replug();
  log.clear();
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-002"}));
  EXPECT_TRUE(log.contains("Lost connection with connected device."));
  // The old input is closed at the plug-in too, although its port is gone.
  EXPECT_THAT(midi.calls(), ::testing::Contains("disconnect in-001 input"));
}

TEST_F(MidiDeviceServiceTest, DisconnectClearsThePairBeforeThePluginAnswers) {
  midi.addDevice();
  connect();
  service.disconnect();
  // The loop has not run since disconnect(), so the pair is cleared within the call itself. The
  // ports are checked after the run because closing them takes the plug-in's answer.
  EXPECT_FALSE(current());
  loop.runUntilIdle();
  EXPECT_EQ(midi.openPorts(), 0u);
}

TEST_F(MidiDeviceServiceTest, SendMessageGoesToTheOpenOutputOrIsLoggedAsNotConnected) {
  midi.addDevice();
  // A message sent without a pair is dropped and not kept for later: after connect() the second
  // message is the only one on the wire.
  service.sendMessage({0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7});
  loop.runUntilIdle();
  EXPECT_THAT(log.lines(), ElementsAre("Failed to send midi message(device not connected)."));
  EXPECT_THAT(midi.sentHex(), IsEmpty());
  connect();
  // The last value, 0x1F7, is 503; 503 - 256 = 247, which goes out as F7. The log shows the value
  // as it was passed in, before the cut.
  service.sendMessage({0xF0, 0x7E, 0x00, 0x06, 0x01, 0x1F7});
  loop.runUntilIdle();
  EXPECT_THAT(midi.sentHex(), ElementsAre("F0 7E 00 06 01 F7"));  // low 8 bits only
  EXPECT_EQ(log.lines().back(), "Send midi message: [240, 126, 0, 6, 1, 503]");
}

TEST_F(MidiDeviceServiceTest, NotificationsAreDebouncedToTheLastOfABurst) {
  StreamProbe<MidiNotification> probe;
  auto sub = probe.listen(service.notification());
  midi.addDevice();
  midi.unplug();
  // The quiet time of 500 ms starts again with each notification. The replug at 300 moves the
  // delivery from 500 to 800, so nothing has arrived at 799.
  advance(300);
  midi.replug();
  advance(499);
  EXPECT_THAT(probe.values, IsEmpty());
  advance(1);
  EXPECT_THAT(probe.values, ElementsAre(MidiNotification::msgObjectAdded));
}

}  // namespace
}  // namespace providers
