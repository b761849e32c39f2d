// A misbehaving device, an unplugged one, and garbage from the editor's side.
#include "sim/responder/responder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "sim/responder/session.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using sim_test::hex;
using sim_test::texts;
using testing::ElementsAre;
using testing::IsEmpty;

// The universal MIDI identity request. In the reply, 02 marks the answer, 52 is the maker, and the
// last four bytes before F7 are the firmware as ASCII digits: 30 31 31 31 reads "0111".
const std::string kIdentity = "F0 7E 00 06 01 F7";
const std::string kIdentityReply = "F0 7E 00 06 02 52 72 00 0B 00 30 31 31 31 F7";
// Sent by the device, not the editor: it follows the identity reply as a second message.
const std::string kVersionRequest = "F0 52 00 00 46 05 F7";
const std::string kKeepAlive = "F0 52 00 00 31 0B F7";
const std::string kKeepAliveAck = "F0 52 00 00 00 0B F7";

std::vector<std::string> send(Session& device, const std::string& bytes) {
  return texts(device.receive(hex(bytes)));
}

// Being silent means the request is not even applied, which only the setting can show, since a
// lost answer looks the same from outside. Error 12 raised meanwhile is not sent later either.
TEST(Faults, ASilentDeviceNeitherListensNorAnswers) {
  Session device;
  device.responder().faults().silent = true;
  EXPECT_THAT(send(device, "F0 52 00 00 31 01 02 F7"), IsEmpty());
  device.device().raiseError(12);
  EXPECT_THAT(device.takeSent(), IsEmpty());
  device.responder().faults().silent = false;
  EXPECT_EQ(device.device().setting(parameter::ParameterType::batteryType), 0);
  EXPECT_THAT(send(device, kKeepAlive), ElementsAre(kKeepAliveAck));
}

// With 4 set, requests 1 to 3 go unanswered, and the fourth and those after it are answered.
// Unplugging and replugging starts the count again, so the next request is attempt 1 and stays
// unanswered.
TEST(Faults, IdentityAnsweredOnlyFromTheNthAttemptCountedSinceThePortsAppeared) {
  Session device;
  device.responder().faults().identityFromAttempt = 4;
  for (int attempt = 1; attempt <= 3; ++attempt) EXPECT_THAT(send(device, kIdentity), IsEmpty()) << attempt;
  EXPECT_THAT(send(device, kIdentity), ElementsAre(kIdentityReply, kVersionRequest));
  EXPECT_THAT(send(device, kIdentity), ElementsAre(kIdentityReply, kVersionRequest));
  device.responder().unplug();
  device.responder().replug();
  EXPECT_THAT(send(device, kIdentity), IsEmpty());
  // Unanswered requests count too.
  EXPECT_EQ(device.responder().identityRequests(), 1);
}

TEST(Faults, DelayedMessagesKeepTheirOrder) {
  Session device;
  device.responder().faults().replyDelayMs = 250;
  EXPECT_THAT(send(device, kIdentity), IsEmpty());
  // 249 ms is the last moment before the delay ends, so a message sent early would be caught here.
  EXPECT_THAT(device.advance(249), IsEmpty());
  EXPECT_THAT(texts(device.advance(1)), ElementsAre(kIdentityReply, kVersionRequest));
}

// A real device does not reorder what it sends: when it gets fast again, what it
// sends next waits for what it still owes.
TEST(Faults, AShortenedDelayLetsNoLaterMessageOvertake) {
  // The identity reply is due at 250 ms. At 100 ms the delay drops to 0, but the keep-alive answer
  // still queues behind it: nothing at 249 ms, then all three messages at 250 ms.
  Session device;
  device.responder().faults().replyDelayMs = 250;
  EXPECT_THAT(send(device, kIdentity), IsEmpty());
  device.advance(100);
  device.responder().faults().replyDelayMs = 0;
  EXPECT_THAT(send(device, kKeepAlive), IsEmpty());
  EXPECT_THAT(device.advance(149), IsEmpty());
  EXPECT_THAT(texts(device.advance(1)), ElementsAre(kIdentityReply, kVersionRequest, kKeepAliveAck));
  EXPECT_THAT(send(device, kKeepAlive), ElementsAre(kKeepAliveAck));  // nothing owed any more
}

TEST(Faults, DelayedMessagesAreLostWhenThePortsGoMeanwhile) {
  Session device;
  device.responder().faults().replyDelayMs = 250;
  send(device, kKeepAlive);
  device.responder().unplug();
  device.responder().replug();
  // Well past the 250 ms delay, so an answer that outlived the unplugging would show up.
  EXPECT_THAT(device.advance(1000), IsEmpty());
}

// Three requests produce six messages, reply and version request in turn. Dropping numbers 2, 4
// and 6 leaves just the three replies.
TEST(Faults, EveryNthMessageIsLost) {
  Session device;
  device.responder().faults().dropEvery = 2;
  std::vector<std::string> received;
  for (int i = 0; i < 3; ++i) {
    for (auto& m : send(device, kIdentity)) received.push_back(m);
  }
  EXPECT_THAT(received, ElementsAre(kIdentityReply, kIdentityReply, kIdentityReply));
}

struct GarbageCase {
  std::string name;
  Garbage garbage;
  // The garbage expected before the first and the second message. The two differ because the
  // content changes from one piece to the next, as in 11 55 7F and then 12 55 7F.
  std::string first;
  std::string second;
};

class GarbageBetweenMessages : public testing::TestWithParam<GarbageCase> {};

// Garbage arrives as a block of its own and leaves the real messages whole, so two messages become
// four entries.
TEST_P(GarbageBetweenMessages, ComesBeforeEachMessage) {
  Session device;
  device.responder().faults().garbage = GetParam().garbage;
  EXPECT_THAT(send(device, kIdentity), ElementsAre(GetParam().first, kIdentityReply, GetParam().second, kVersionRequest));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GarbageBetweenMessages,
    testing::Values(GarbageCase{"StrayBytes", Garbage::strayBytes, "11 55 7F", "12 55 7F"},
                    GarbageCase{"ShortMessages", Garbage::shortMessages, "90 3C 64", "F8"},
                    GarbageCase{"UnterminatedSysEx", Garbage::unterminatedSysEx, "F0 52 00 00 45 03 00",
                                "F0 52 00 00 45 03 01"}),
    sim_test::RowName{});

// Only the maker byte changes, 52 to 41. The device still asks for the version.
TEST(Faults, AnotherMakersIdentity) {
  Session device;
  device.responder().faults().foreignIdentity = true;
  EXPECT_THAT(send(device, kIdentity), ElementsAre("F0 7E 00 06 02 41 72 00 0B 00 30 31 31 31 F7", kVersionRequest));
}

TEST(Faults, OldFirmware) {
  Session device;
  device.device().setFirmware("0110");
  EXPECT_THAT(send(device, kIdentity), ElementsAre("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7", kVersionRequest));
}

// Neither block is completed or checked on its way out: the first has no closing F7, the second is
// no SysEx at all.
TEST(Faults, UnterminatedSysExAndRawBlocksGoOutAsTheyAre) {
  Session device;
  device.responder().sendUnterminatedSysEx();
  device.responder().sendRaw(hex("90 3C 64"));
  EXPECT_THAT(texts(device.takeSent()), ElementsAre("F0 52 00 00 31 10", "90 3C 64"));
}

TEST(Ports, WhileUnpluggedNothingGetsInOrOut) {
  Session device;
  std::vector<bool> ports;
  std::vector<std::string> traffic;
  device.responder().setOnPortsChanged([&](bool present) { ports.push_back(present); });
  device.responder().setOnTraffic([&](Direction d, const midi::Message& m) {
    traffic.push_back((d == Direction::in ? "in " : "out ") + sim_test::text(m));
  });
  device.responder().unplug();
  EXPECT_THAT(send(device, "F0 52 00 00 31 01 02 F7"), IsEmpty());
  // An action returns an error text or nothing, so no value means the pad was pressed. The press
  // works on the unplugged device, but its message is lost.
  ASSERT_FALSE(device.device().pressPad(0).has_value());
  EXPECT_THAT(device.takeSent(), IsEmpty());
  // Unplugging twice reports the change once, hence a single false in the list.
  device.responder().unplug();
  device.responder().replug();
  EXPECT_THAT(ports, ElementsAre(false, true));
  EXPECT_EQ(device.device().setting(parameter::ParameterType::batteryType), 0);
  EXPECT_THAT(send(device, kKeepAlive), ElementsAre(kKeepAliveAck));
  // The refused request and the pad's message never reached the traffic callback, which sees only
  // what passes the ports.
  EXPECT_THAT(traffic, ElementsAre("in " + kKeepAlive, "out " + kKeepAliveAck));
}

// Joined, the two halves would be a complete keep-alive and get an answer. Silence shows that the
// first half was dropped.
TEST(Ports, AMessageCutByUnpluggingIsForgotten) {
  Session device;
  EXPECT_THAT(send(device, "F0 52 00 00"), IsEmpty());
  device.responder().unplug();
  device.responder().replug();
  EXPECT_THAT(send(device, "31 0B F7"), IsEmpty());
}

TEST(Robustness, GarbageFromTheEditorNeverBreaksTheDevice) {
  Session device;
  // A fixed seed makes a failing round repeatable with the same build.
  std::mt19937 random(20240305);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> anyByte(0, 0xFF);
  std::uniform_int_distribution<int> dataByte(0, 0x7F);
  // Blocks hold ints, so values below 0 or above 0xFF can be passed in and must be survived as
  // well.
  std::uniform_int_distribution<int> wild(-1000, 1000);
  for (int round = 0; round < 20'000; ++round) {
    std::vector<int> block;
    const int k = kind(random);
    // Of the ten kinds, four are framed messages, five are random bytes and one is out-of-range
    // numbers.
    if (k < 4) {
      // Something shaped like the device's own messages, with random content.
      block = {0xF0, 0x52, 0x00, 0x00, std::vector<int>{0x2B, 0x31, 0x45, 0x46, 0x67}[static_cast<std::size_t>(k % 5)]};
      // Kind 1 picks command 31, and 12 makes it an answer to a question.
      if (k == 1) block.push_back(0x12);
      for (int i = length(random); i > 0; --i) block.push_back(dataByte(random));
      block.push_back(0xF7);
    } else {
      // Random bytes may include F0 without F7, so a message can stay open across blocks.
      for (int i = length(random); i > 0; --i) block.push_back(k == 9 ? wild(random) : anyByte(random));
    }
    device.receive(block);
    // Moving the clock lets timed work started by the garbage run in between.
    if (round % 100 == 0) device.advance(50);
  }
  device.responder().faults() = Faults{};
  device.responder().replug();
  // Lets timed work finish, then the leftovers are thrown away so that the checks below see fresh
  // answers.
  device.advance(10'000);
  device.takeSent();
  // Closes a message that the last block may have left open.
  device.receive(hex("F7"));
  EXPECT_THAT(send(device, kIdentity), testing::Contains(kVersionRequest));
  EXPECT_THAT(send(device, kKeepAlive), ElementsAre(kKeepAliveAck));
}

}  // namespace
}  // namespace sim
