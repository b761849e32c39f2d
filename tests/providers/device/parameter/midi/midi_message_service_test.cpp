/*
 * Checks the path from raw MIDI blocks to whole messages and from a request to its reply.
 * SysExReceiver is tested alone first: it joins blocks into messages that run from 0xF0 to 0xF7
 * and limits the length of an unfinished one. The service tests then run on a connected fake
 * device whose latency, block size and silence can be set, and they compare the times of sends,
 * replies, errors and ends. A request sends, waits for a message that its checker accepts, repeats
 * when its time limit passes, and ends early if the connection changes beneath it.
 */
#include "providers/device/parameter/midi/midi_message_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "support/bytes.h"
#include "support/loop/loop_fixture.h"
#include "support/midi/fake_midi_connection.h"

namespace providers {
namespace {

using test_support::hex;
using test_support::hexTexts;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ReassemblyCase {
  const char* name;
  std::vector<std::string> blocks;
  std::vector<std::string> messages;
};

class Reassembly : public ::testing::TestWithParam<ReassemblyCase> {};

TEST_P(Reassembly, CompleteMessagesFromBlocks) {
  SysExReceiver receiver;
  std::vector<std::vector<int>> got;
  // One receiver takes all blocks of a row, because an unfinished message has to survive from one
  // feed to the next. A single feed can return several messages, or none.
  for (const auto& b : GetParam().blocks)
    for (auto& m : receiver.feed(hex(b))) got.push_back(m);
  EXPECT_EQ(hexTexts(got), GetParam().messages);
}

// A 0xF0 starts afresh even when a message is open, and a 0xF7 counts only when one is open. In
// EndWithNothingOpenIsIgnored no 0xF0 ever comes, so "F7 01 F7" gives nothing; in
// NewStartDropsTheUnfinished the bytes "F0 01" are lost and "F0 02 F7" comes out.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Reassembly,
    ::testing::Values(
        ReassemblyCase{"AcrossTwoBlocks", {"F0 52 00", "6E F7"}, {"F0 52 00 6E F7"}},
        ReassemblyCase{"TwoInOneBlock", {"F0 01 F7 F0 02 F7"}, {"F0 01 F7", "F0 02 F7"}},
        ReassemblyCase{"ShortMessageOutsideIsIgnored", {"90 3C 64", "F0 01 F7"}, {"F0 01 F7"}},
        ReassemblyCase{"ShortMessageInsideBecomesPartOfIt", {"F0 01", "90 3C 64", "F7"}, {"F0 01 90 3C 64 F7"}},
        ReassemblyCase{"NewStartDropsTheUnfinished", {"F0 01", "F0 02 F7"}, {"F0 02 F7"}},
        ReassemblyCase{"EndWithNothingOpenIsIgnored", {"F7 01 F7"}, {}},
        ReassemblyCase{"OneByteBlocks", {"F0", "52", "F7"}, {"F0 52 F7"}}),
    test_support::RowName());

TEST(ReassemblyCap, AMessageThatNeverEndsIsDroppedOnceAndTheNextOneCounts) {
  core::LogCapture log;
  SysExReceiver receiver;
  std::vector<int> chunk(4096, 0x11);
  receiver.feed({0xF0});
  // With the opening byte this makes 1 + 40 * 4096 = 163841 bytes without an end, which goes
  // beyond the cap. The blocks that follow the drop must not log again, hence a single line below.
  for (int i = 0; i < 40; ++i) EXPECT_THAT(receiver.feed(chunk), IsEmpty());
  EXPECT_LE(receiver.unfinished().size(), SysExReceiver::kMaxMessageBytes);
  EXPECT_EQ(log.lines().size(), 1u);
  // The first F7 belongs to the dropped message and yields nothing. The F0 after it opens a new
  // message as usual.
  EXPECT_THAT(receiver.feed(hex("F7 F0 05 F7")), ElementsAre(hex("F0 05 F7")));
}

// The cap counts every byte before the closing 0xF7, the opening 0xF0 too, whatever
// the blocks' cut.
TEST(ReassemblyCap, AMessageOfTheCapBeforeItsEndIsKeptAndOneByteMoreIsNot) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    core::LogCapture log;
    SysExReceiver receiver;
    // Together with the opening 0xF0 this gives exactly the cap plus extra bytes before the end.
    // With extra 0 the message is kept and, with its 0xF7, is one byte longer than the cap; with
    // extra 1 it is dropped and logged once.
    const std::size_t body = SysExReceiver::kMaxMessageBytes - 1 + extra;
    receiver.feed({0xF0});
    receiver.feed(std::vector<int>(body / 2, 0x11));
    // Subtracting the first half keeps the total right for an odd body as well: 7 is cut into 3
    // and 4.
    std::vector<int> rest(body - body / 2, 0x11);
    rest.push_back(0xF7);
    const auto done = receiver.feed(rest);
    EXPECT_EQ(done.size(), extra == 0 ? 1u : 0u) << "extra " << extra;
    if (!done.empty()) {
      EXPECT_EQ(done.front().size(), SysExReceiver::kMaxMessageBytes + 1);
    }
    EXPECT_EQ(log.lines().size(), extra);
  }
}

class MidiMessageServiceTest : public test_support::LoopFixture {
 protected:
  // Every test starts with an open pair and with log and traffic emptied, so the connection's own
  // lines and messages do not enter the counts. No time passes here, and a first send is therefore
  // stamped 0.
  MidiMessageServiceTest() {
    midi.addDevice();
    device.connect(false);
    loop.runUntilIdle();
    log.clear();
    midi.clearTraffic();
  }

  // A request for the device's identity, answered by the simulated device.
  core::Stream<midi::IdentityReply> identity(RequestOptions options = {}) {
    // The checker does two jobs: it tells the reply from other messages and turns it into the
    // IdentityReply that the stream yields.
    return messages.sendRequest(midi::SysEx::buildUnivNonRTSysEx(), midi::AppSysEx::checkIdentityReply, options);
  }
  std::vector<long> sendTimes() const {
    std::vector<long> t;
    for (const auto& x : midi.traffic())
      if (x.toDevice) t.push_back(x.t);
    return t;
  }

  test_support::FakeMidiConnection midi;
  midi_connection::MidiConnection facade{midi};
  MidiDeviceService device{facade};
  MidiMessageService messages{device};
};

TEST_F(MidiMessageServiceTest, ReceivedBlocksBecomeMessagesWhateverTheirCut) {
  // The version request below has seven bytes, so blocks of five cannot carry it whole. Short
  // messages come between the blocks as well and must not end up in the result.
  midi.setDelivery({.latencyMs = 1, .blockSize = 5, .shortMessagesBetween = true});
  StreamProbe<midi::Message> received;
  auto sub = received.listen(messages.onReceived());
  messages.send(midi::SysEx::buildUnivNonRTSysEx());
  advance(10);
  // The identity reply, then the device's request for the editor's version.
  ASSERT_EQ(received.values.size(), 2u);
  EXPECT_TRUE(midi::AppSysEx::checkIdentityReply(received.values[0]));
  EXPECT_EQ(received.values[1], hex("F0 52 00 00 46 05 F7"));
}

// The test connection keeps the device's order when its latency is shortened, as a
// MIDI driver does.
TEST_F(MidiMessageServiceTest, MessagesArriveInTheOrderTheDeviceSentThem) {
  midi.setDelivery({.latencyMs = 5});
  StreamProbe<midi::Message> received;
  auto sub = received.listen(messages.onReceived());
  messages.send(midi::SysEx::buildUnivNonRTSysEx());
  advance(1);
  // The identity reply is due at 5. The raw message, sent at 1 with the shorter latency, would be
  // due at 2 and overtake it if the order were not kept.
  midi.setDelivery({.latencyMs = 1});
  midi.device().responder().sendRaw(hex("F0 52 00 00 00 0B F7"));
  advance(10);
  ASSERT_EQ(received.values.size(), 3u);
  EXPECT_TRUE(midi::AppSysEx::checkIdentityReply(received.values[0]));
  EXPECT_EQ(received.values[2], hex("F0 52 00 00 00 0B F7"));
}

TEST_F(MidiMessageServiceTest, ARequestYieldsTheFirstReplyOnceAndEnds) {
  StreamProbe<midi::IdentityReply> probe;
  auto sub = probe.listen(identity());
  // Several time limits pass after the reply, so a needless repeat or a second value would show up
  // here.
  advance(5000);
  EXPECT_EQ(probe.values.size(), 1u);
  EXPECT_EQ(probe.done, 1);
  EXPECT_EQ(sendTimes(), (std::vector<long>{0}));
  EXPECT_TRUE(log.contains("Send midi message: [240, 126, 0, 6, 1, 247]"));
}

TEST_F(MidiMessageServiceTest, ASilentDeviceGetsSixSendsAThousandMsApartThenSixErrors) {
  midi.device().responder().faults().silent = true;
  auto sub = rec.record(identity().map([](const midi::IdentityReply&) { return 1; }));
  advance(10000);
  EXPECT_EQ(sendTimes(), (std::vector<long>{0, 1000, 2000, 3000, 4000, 5000}));
  // The errors of all attempts carry the time 6000: they are held back until the sixth attempt,
  // sent at 5000, has run out. A reply to a later attempt thus hides the earlier timeouts from the
  // listener.
  test_support::Events expected(6, "6000:error TimeoutException after 1000 ms");
  expected.push_back("6000:done");
  EXPECT_EQ(rec.events, expected);
}

TEST_F(MidiMessageServiceTest, RetryCountZeroEndsWithOneErrorAfterTheTimeLimit) {
  midi.device().responder().faults().silent = true;
  // The count covers repeats and not the first send, so zero still means one attempt, and the
  // number of timeout errors is the count plus one.
  auto sub = rec.record(identity({.retryCount = 0}).map([](const midi::IdentityReply&) { return 1; }));
  advance(5000);
  EXPECT_EQ(rec.events, (test_support::Events{"1000:error TimeoutException after 1000 ms", "1000:done"}));
}

TEST_F(MidiMessageServiceTest, AZeroTimeLimitWaitsForEverAndNeverSendsAgain) {
  midi.device().responder().faults().silent = true;
  StreamProbe<midi::IdentityReply> probe;
  auto sub = probe.listen(identity({.timeLimit = core::Duration(0)}));
  // With the default limit this span would have ended the request at 6000. A zero limit leaves it
  // waiting without an error or a repeat.
  advance(60000);
  EXPECT_EQ(sendTimes(), (std::vector<long>{0}));
  EXPECT_THAT(probe.errors, IsEmpty());
  midi.device().responder().faults().silent = false;
  // The request is handed straight to the device, past the editor's output, so the reply comes
  // without another send. The request that has waited since time 0 takes it.
  midi.device().responder().receive(midi::SysEx::buildUnivNonRTSysEx());
  advance(10);
  EXPECT_EQ(probe.values.size(), 1u);
}

// The device answers 1 ms after the send, the plug-in confirms the send after 5 ms:
// the reply is taken at once, and nothing is sent again.
TEST_F(MidiMessageServiceTest, AReplyThatArrivesBeforeThePluginConfirmsTheSendIsTaken) {
  midi.setDelivery({.latencyMs = 1, .sendAnswerMs = 5});
  // With one repeat allowed, a second send would fall at 1000, within the 2000 ms that are run.
  auto sub = rec.record(identity({.retryCount = 1}).map([](const midi::IdentityReply&) { return 1; }));
  advance(2000);
  EXPECT_EQ(rec.events, (test_support::Events{"1:1", "1:done"}));
  EXPECT_EQ(sendTimes(), (std::vector<long>{0}));
}

// A slow device answers the first attempt after the second went out: that answer is
// the reply, and no third attempt follows.
TEST_F(MidiMessageServiceTest, AnEarlierAttemptsLateReplyAnswersTheRequest) {
  midi.setDelivery({.latencyMs = 1500});
  auto sub = rec.record(identity().map([](const midi::IdentityReply&) { return 1; }));
  // The answer to the second attempt is due at 2500, after the stream has ended, and adds no
  // event.
  advance(5000);
  EXPECT_EQ(rec.events, (test_support::Events{"1500:1", "1500:done"}));
  EXPECT_EQ(sendTimes(), (std::vector<long>{0, 1000}));
}

TEST_F(MidiMessageServiceTest, WithoutADeviceEachAttemptLogsAndWaitsOutItsLimit) {
  device.disconnect();
  loop.runUntilIdle();
  log.clear();
  StreamProbe<midi::IdentityReply> probe;
  auto sub = probe.listen(identity({.retryCount = 2}));
  // Two repeats make three attempts, at 0, 1000 and 2000, and the last limit ends at 3000. A
  // failed send does not shorten the wait for its attempt.
  advance(3000);
  EXPECT_EQ(log.count("Failed to send midi message(device not connected)."), 3u);
  EXPECT_EQ(probe.errors.size(), 3u);
}

// A request belongs to the connection it was sent on: after an unplug and replug
// nothing of it goes to the new ports, and nothing the device says there answers it,
// whatever its time limit.
struct ConnectionEndCase {
  const char* name;
  // Unset leaves the default limit of 1000 ms in force; zero means no limit.
  std::optional<core::Duration> timeLimit;
};

class RequestAcrossAReconnect : public MidiMessageServiceTest, public ::testing::WithParamInterface<ConnectionEndCase> {};

TEST_P(RequestAcrossAReconnect, EndsWithTheConnectionItWasSentOn) {
  midi.device().responder().faults().silent = true;
  StreamProbe<midi::IdentityReply> probe;
  auto sub = probe.listen(identity({.timeLimit = GetParam().timeLimit}));
  // Half of the default limit has passed, so the request has gone out once and no timeout has been
  // counted when the ports vanish.
  advance(500);
  midi.unplug();
  midi.replug();
  // The device can answer again before the new pair opens, so a request repeated there would get
  // its reply and the test would notice.
  midi.device().responder().faults().silent = false;
  device.connect(false);
  advance(10);
  ASSERT_TRUE(device.connectedDevice().value());
  EXPECT_THAT(probe.values, IsEmpty());
  // A single error comes even with the default limit, where running out of attempts would give six
  // timeouts. The end of the connection replaces the remaining attempts.
  ASSERT_EQ(probe.errors.size(), 1u);
  EXPECT_NE(probe.errors[0].as<ConnectionEndedError>(), nullptr);
  EXPECT_EQ(probe.done, 1);
  EXPECT_TRUE(log.contains("Request ended with its connection: [240, 126, 0, 6, 1, 247]"));
  messages.send(midi::SysEx::buildUnivNonRTSysEx());  // the new connection's identity reply
  // This covers the whole span of six attempts, so a leftover repeat would appear as a further
  // send to out-002.
  advance(6000);
  EXPECT_THAT(probe.values, IsEmpty());
  std::vector<std::string> ports;
  for (const auto& t : midi.traffic())
    if (t.toDevice) ports.push_back(t.handleId);
  EXPECT_THAT(ports, ElementsAre("out-001", "out-002"));  // the request once, then the send above
}

INSTANTIATE_TEST_SUITE_P(Limits, RequestAcrossAReconnect,
                         ::testing::Values(ConnectionEndCase{"DefaultTimeLimit", std::nullopt},
                                           ConnectionEndCase{"NoTimeLimit", core::Duration(0)}),
                         test_support::RowName());

// A request sent while no pair is open (the answer to a question, given while the
// computer slept) is not sent again on the connection that opens later.
TEST_F(MidiMessageServiceTest, ARequestSentWithoutPortsEndsWhenAConnectionOpens) {
  device.disconnect();
  loop.runUntilIdle();
  StreamProbe<midi::IdentityReply> probe;
  // Without a time limit the request cannot end by timing out, which leaves the opening connection
  // as the cause of its end.
  auto sub = probe.listen(identity({.timeLimit = core::Duration(0)}));
  advance(500);
  device.connect(false);
  advance(10);
  EXPECT_THAT(probe.values, IsEmpty());
  ASSERT_EQ(probe.errors.size(), 1u);
  EXPECT_NE(probe.errors[0].as<ConnectionEndedError>(), nullptr);
  EXPECT_THAT(midi.sentHex(), IsEmpty());
}

}  // namespace
}  // namespace providers
