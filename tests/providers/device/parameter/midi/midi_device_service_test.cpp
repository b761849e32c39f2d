/*
 * Drives MidiDeviceService against a fake MIDI connection on a loop and clock that the tests
 * advance themselves. A connect lists the ports, picks a pair by name, opens both ports and only
 * then publishes the pair; where the names do not decide, it opens the candidate pairs and keeps
 * the one whose input brings an identity reply. The outcome is read from the published pair, the
 * ports the fake holds open and the log lines. Connecting is asynchronous, so a result is there
 * only after the loop has run. The fake numbers handles per direction in the order ports are added
 * and gives a replugged device new ones, so that order fixes the expected ids.
 */
#include "providers/device/parameter/midi/midi_device_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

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
  // Runs the loop until nothing is left to do, so the caller sees the settled result. Tests that
  // must act while a connect is still under way call the service directly instead.
  void connect(bool force = false) {
    service.connect(force);
    loop.runUntilIdle();
  }
  // Does not run the loop, so a test can also read the state between a call and the plugin's
  // answer.
  ConnectedDevice current() const { return service.connectedDevice().value(); }

  // Declaration order matters: the facade is built on the fake and the service on the facade, and
  // destruction runs the other way round.
  FakeMidiConnection midi;
  midi_connection::MidiConnection facade{midi};
  MidiDeviceService service{facade};
};

TEST_F(MidiDeviceServiceTest, ConnectOpensThePairAndLogsEveryPort) {
  // A port without the product name is logged but not chosen. It takes in-001, so the device's
  // input becomes in-002 while its output is still out-001.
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

TEST_F(MidiDeviceServiceTest, TwoDevicesGiveThePairOfTheOneWhoseNamesShowBothPorts) {
  // Windows' names differ per direction, so nothing in them ties this input to this output. The
  // second device carries one name on both sides and wins, although it is listed later.
  midi.addDevice({"MIDIIN3 (Mirel)", "MIDIOUT3 (Mirel)", {}});
  midi.addDevice();
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-002"}));
}

TEST_F(MidiDeviceServiceTest, TwoDevicesWhoseNamesShowNoPairGiveTheFirstMatchingPortOfEachDirection) {
  midi.addDevice({"MIDIIN3 (Mirel)", "MIDIOUT3 (Mirel)", {}});
  midi.addDevice({"MIDIIN3 (2- Mirel)", "MIDIOUT3 (2- Mirel)", {}});
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-001", "out-001"}));
}

// A simulator on JACK dies: the server takes its output client's port away first, and
// a new simulator's ports come meanwhile; the dead one's input port, still listed, is
// not paired with the new one's output.
TEST_F(MidiDeviceServiceTest, TheRestOfTheLastPairIsNotPairedWithANewDevice) {
  midi.addDevice({"Mirel:Editor", "Mirel-01:Editor", {}});
  connect();
  ASSERT_EQ(current(), (MidiDeviceInfo{"in-001", "out-001"}));
  midi.removePort("in-001");
  // Without JACK's number at the end, Mirel-01 and Mirel-02 both read as Mirel, and out-001 comes
  // first in the list. Only the memory of the last pair, in-001 with out-001, rules it out and
  // leaves out-002.
  midi.addDevice({"Mirel:Editor", "Mirel-02:Editor", {}});
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-002"}));
  EXPECT_FALSE(midi.isOpen("out-001"));
}

TEST_F(MidiDeviceServiceTest, OnlyAnInputPortFoundOpensNothing) {
  midi.addPort(Direction::input, "Mirel Editor");
  connect();
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
  EXPECT_EQ(log.lines().back(), "Target device not found.");
}

TEST_F(MidiDeviceServiceTest, AHalfOpenedPairIsClosedAgain) {
  midi.addDevice();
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
  // Each open of the port uses up one answer. With a single answer the first connect fails and the
  // second one's open succeeds; with two, both connects fail.
  midi.setNextConnectAnswers(GetParam().port, GetParam().answers);
  // The loop does not run between the two calls, so the second connect starts before any open of
  // the first has been answered.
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
  // Forcing a connect on a present pair only closes it: the disconnect is the last line logged and
  // no pair is published afterwards.
  connect(true);
  EXPECT_TRUE(log.contains("Force reconnect target device."));
  EXPECT_EQ(log.lines().back(), "Disconnect target device(input: in-001, output: out-001).");
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
}

TEST_F(MidiDeviceServiceTest, AVanishedPairIsForgottenClosedAndTheNewPortsOpened) {
  midi.addDevice();
  connect();
  midi.unplug();
  // The device returns under new handles, so the old pair is no longer listed. Its ports are still
  // closed by their old handles, which the last check looks for.
  midi.replug();
  log.clear();
  connect();
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-002"}));
  EXPECT_TRUE(log.contains("Lost connection with connected device."));
  EXPECT_THAT(midi.calls(), ::testing::Contains("disconnect in-001 input"));
}

TEST_F(MidiDeviceServiceTest, DisconnectClearsThePairBeforeThePluginAnswers) {
  midi.addDevice();
  connect();
  service.disconnect();
  // Read before the loop runs: the pair is gone at once, while the ports close only when the loop
  // gets its turn.
  EXPECT_FALSE(current());
  loop.runUntilIdle();
  EXPECT_EQ(midi.openPorts(), 0u);
}

TEST_F(MidiDeviceServiceTest, SendMessageGoesToTheOpenOutputOrIsLoggedAsNotConnected) {
  midi.addDevice();
  // A message sent without a pair is dropped, not queued: after the connect below, only the second
  // message reaches the device.
  service.sendMessage({0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7});
  loop.runUntilIdle();
  EXPECT_THAT(log.lines(), ElementsAre("Failed to send midi message(device not connected)."));
  EXPECT_THAT(midi.sentHex(), IsEmpty());
  connect();
  service.sendMessage({0xF0, 0x7E, 0x00, 0x06, 0x01, 0x1F7});
  loop.runUntilIdle();
  EXPECT_THAT(midi.sentHex(), ElementsAre("F0 7E 00 06 01 F7"));  // low 8 bits only
  // The log shows the values as they were passed in: 0x1F7 is 503 here, while the byte sent is 503
  // - 256 = 247, or F7.
  EXPECT_EQ(log.lines().back(), "Send midi message: [240, 126, 0, 6, 1, 503]");
}

TEST_F(MidiDeviceServiceTest, NotificationsAreDebouncedToTheLastOfABurst) {
  StreamProbe<MidiNotification> probe;
  auto sub = probe.listen(service.notification());
  midi.addDevice();
  midi.unplug();
  advance(300);
  // Restarts the 500 ms wait at 300 ms, so the notification comes at 800 ms and not at 500. Only
  // the replug's own notification gets through.
  midi.replug();
  advance(499);
  EXPECT_THAT(probe.values, IsEmpty());
  advance(1);
  EXPECT_THAT(probe.values, ElementsAre(MidiNotification::msgObjectAdded));
}

// A Mirel with four cables that only the kernel names, its editor port on the second
// (the simulated device), beside another maker's device with three cables.
class FoundByIdentity : public MidiDeviceServiceTest {
 protected:
  // Ports are added in cable order, so in-00N and out-00N are the Mirel's cable N, and the other
  // maker's ports get 005 to 007. The fourth cable matters: with three, the names alone would
  // settle on the third.
  void SetUp() override {
    addCable("Mirel", 20, 1);
    FakeMidiConnection::DeviceOptions mirel;
    mirel.inputName = mirel.outputName = "Mirel:Mirel MIDI 2 20:1";
    midi.addDevice(mirel);
    addCable("Mirel", 20, 3);
    addCable("Mirel", 20, 4);
    for (int cable = 1; cable <= 3; ++cable) addCable("Synth", 24, cable);
  }
  void addCable(const std::string& product, int client, int cable) {
    // The port number in the address counts from zero: cable 3 of client 20 becomes "Mirel:Mirel
    // MIDI 3 20:2".
    const std::string name = product + ":" + product + " MIDI " + std::to_string(cable) + " " + std::to_string(client) +
                             ":" + std::to_string(cable - 1);
    midi.addPort(Direction::input, name);
    midi.addPort(Direction::output, name);
  }
  // How many identity requests went to each output.
  std::map<std::string, int> identityRequests() const {
    // An output that was never asked has no entry, so comparing the whole map also proves that no
    // other port got a request.
    std::map<std::string, int> out;
    for (const auto& t : midi.traffic())
      if (t.toDevice && test_support::hexText(t.bytes) == "F0 7E 00 06 01 F7") ++out[t.handleId];
    return out;
  }
};

TEST_F(FoundByIdentity, ThePairThatAnswersAsAMirelIsOpenedAndTheOthersClosed) {
  service.connect(false);
  advance(10);
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-002", "out-002"}));
  EXPECT_EQ(midi.openPorts(), 2u);
  for (const char* pair : {"(input: in-001, output: out-001).", "(input: in-002, output: out-002).",
                           "(input: in-003, output: out-003).", "(input: in-004, output: out-004)."})
    EXPECT_TRUE(log.contains(std::string("Ask target device identity") + pair)) << pair;
  EXPECT_TRUE(log.contains("Connect target device(input: in-002, output: out-002)."));
  // Once each, to the Mirel's cables only: never to the other maker's ports.
  EXPECT_EQ(identityRequests(),
            (std::map<std::string, int>{{"out-001", 1}, {"out-002", 1}, {"out-003", 1}, {"out-004", 1}}));
}

TEST_F(FoundByIdentity, NoAnswerWithinSixAttemptsClosesEveryPort) {
  midi.setDelivery(test_support::neverAnswered());
  service.connect(false);
  advance(5999);
  // Four candidate pairs with two ports each stay open until the last attempt has run out, at 6000
  // ms.
  EXPECT_EQ(midi.openPorts(), 8u);
  EXPECT_FALSE(log.contains("No target device answered identity."));
  advance(1);
  EXPECT_TRUE(log.contains("No target device answered identity."));
  EXPECT_FALSE(current());
  EXPECT_EQ(midi.openPorts(), 0u);
  EXPECT_EQ(identityRequests(),
            (std::map<std::string, int>{{"out-001", 6}, {"out-002", 6}, {"out-003", 6}, {"out-004", 6}}));
}

TEST_F(FoundByIdentity, AConnectWhileAskingLooksAgainOnceTheAskingEnds) {
  midi.setDelivery(test_support::neverAnswered());
  service.connect(false);
  advance(500);
  // This connect starts no second round beside the running one. It is remembered and leads to one
  // more round when the first ends at 6000 ms.
  service.connect(false);
  advance(10);
  EXPECT_TRUE(log.contains("Target device identity already asked."));
  // The line is logged once per round, not once per attempt, so its count is the number of rounds.
  EXPECT_EQ(log.count("Ask target device identity(input: in-002, output: out-002)."), 1u);
  advance(6000);
  EXPECT_EQ(log.count("Ask target device identity(input: in-002, output: out-002)."), 2u);
  // Long enough for the second round to end as well. The remembered connect is used up by then, so
  // no third round follows.
  advance(60'000);
  EXPECT_EQ(log.count("Ask target device identity(input: in-002, output: out-002)."), 2u);
  EXPECT_EQ(midi.openPorts(), 0u);
}

TEST_F(FoundByIdentity, EachPortsBytesAreReassembledApartAndTheReplyCountsForItsPort) {
  midi.setDelivery(test_support::neverAnswered());
  service.connect(false);
  advance(10);
  const std::vector<int> reply{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x72, 0x00, 0x0B, 0x00, 0x30, 0x31, 0x31, 0x31, 0xF7};
  // The first 7 of the reply's 15 bytes go to one input and the other 8 to another. A buffer
  // shared between the ports would join them into a whole reply and publish a pair wrongly.
  midi.deliver("in-001", std::vector<int>(reply.begin(), reply.begin() + 7));
  midi.deliver("in-003", std::vector<int>(reply.begin() + 7, reply.end()));
  advance(10);
  EXPECT_FALSE(current());
  // A whole reply on one input counts, even after the stray tail that arrived there before. The
  // input it came in on decides the pair, here cable 3.
  midi.deliver("in-003", reply);
  advance(10);
  EXPECT_EQ(current(), (MidiDeviceInfo{"in-003", "out-003"}));
}

}  // namespace
}  // namespace providers
