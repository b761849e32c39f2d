// The plug-in through its three channels, driven as the editor's host drives it:
// encoded messages through the registrar's C table, on virtual time, with the fake
// MIDI system behind it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "core/scheduler.h"
#include "core/virtual_scheduler.h"
#include "midi_connection/native/backends/fake/fake_midi_backend.h"
#include "midi_connection/native/ferry.h"
#include "midi_connection/native/ferry_harness.h"
#include "support/watchdog.h"

namespace midi_connection {
namespace {

using channels::MethodReply;
using fake::FakeMidiBackend;
using fake::FakeMidiSystem;
using std::chrono::milliseconds;
using testing::args;
using testing::Bytes;
using testing::FerryAppEnd;
using testing::kAnswerPatience;
using testing::messageEvent;
using testing::Value;
using testing::ValueList;
using testing::ValueMap;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The entry expected for one port in a getMidiDevices answer. The fake's ports answer with the
// same text under both keys, so callers here pass the name twice.
Value device(const std::string& handleId, const std::string& name) {
  return Value(ValueMap{{Value("handleId"), Value(handleId)}, {Value("name"), Value(name)}});
}

// Joins the harness, which brings the host, the app's end and the virtual clock, to a plug-in
// whose MIDI system is a fake. The tests change and inspect that system through system_ directly,
// while calls go over the channels; system_ belongs to the fixture, so it can still be asked about
// ports after host_ has been reset.
class FerryChannelsTest : public ::testing::Test, public testing::FerryHarness {
 protected:
  // The body runs after the harness base and system_ are built, so the registrar handle and the
  // fake system both exist when the plug-in registers.
  FerryChannelsTest() {
    plugin_sdk::PluginRegistrar* registrar = plugin_sdk::PluginRegistrar::forHandle(host_->ref());
    Ferry::RegisterWithRegistrar(*registrar, std::make_unique<FakeMidiBackend>(system_));
  }

  // Lists both directions and opens the device's two ports.
  void connectDevice() {
    // Direction 0 is input and 1 is output. Each listing has to come before its connect, since a
    // handle that has not been listed is refused. Both "Mirel Editor" ports must have been added
    // to system_ before this is called; an ASSERT that fails here leaves this helper but does not
    // end the calling test.
    result("getMidiDevices", args({{Value("direction"), Value(0)}}));
    result("getMidiDevices", args({{Value("direction"), Value(1)}}));
    ASSERT_EQ(result("connect", args({{Value("handleId"), Value("Mirel Editor")}, {Value("direction"), Value(0)}})),
              Value(true));
    ASSERT_EQ(result("connect", args({{Value("handleId"), Value("Mirel Editor")}, {Value("direction"), Value(1)}})),
              Value(true));
  }

  std::shared_ptr<FakeMidiSystem> system_ = std::make_shared<FakeMidiSystem>();
};

// Zeta is added first but expected last, so the answer does not follow the order of adding. The
// input port shares its name with an output and must still show up under its own direction alone.
TEST_F(FerryChannelsTest, GetMidiDevicesListsPortsByHandleId) {
  system_->addPort(PortDirection::output, "Zeta");
  system_->addPort(PortDirection::output, "Mirel Editor");
  system_->addPort(PortDirection::input, "Mirel Editor");
  EXPECT_EQ(result("getMidiDevices", args({{Value("direction"), Value(1)}})),
            Value(ValueList{device("Mirel Editor", "Mirel Editor"), device("Zeta", "Zeta")}));
  EXPECT_EQ(result("getMidiDevices", args({{Value("direction"), Value(0)}})),
            Value(ValueList{device("Mirel Editor", "Mirel Editor")}));
}

// One malformed argument for getMidiDevices. The stream operator makes a failing test print the
// case's name.
struct MissingDirectionCase {
  const char* name;
  Value arguments;
  friend std::ostream& operator<<(std::ostream& out, const MissingDirectionCase& c) { return out << c.name; }
};

class MissingDirectionTest : public FerryChannelsTest, public ::testing::WithParamInterface<MissingDirectionCase> {};

TEST_P(MissingDirectionTest, AnswersAnEmptyList) {
  // This input port makes the empty answer meaningful: if a bad direction were taken for 0, the
  // port would be listed and the comparison would fail.
  system_->addPort(PortDirection::input, "Mirel Editor");
  EXPECT_EQ(result("getMidiDevices", GetParam().arguments), Value(ValueList{}));
}

// Several cases carry something that loose conversion would turn into 0, the input direction: the
// text "0", 0.0, false, or a 0 under the wrong key. The name becomes part of the test's name, so
// it has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MissingDirectionTest,
    ::testing::Values(MissingDirectionCase{"NoArguments", Value()},
                      MissingDirectionCase{"EmptyMap", args({})},
                      MissingDirectionCase{"ListInsteadOfMap", Value(ValueList{Value(0)})},
                      MissingDirectionCase{"DirectionAsText", args({{Value("direction"), Value("0")}})},
                      MissingDirectionCase{"DirectionAsFloat", args({{Value("direction"), Value(0.0)}})},
                      MissingDirectionCase{"DirectionAsBool", args({{Value("direction"), Value(false)}})},
                      MissingDirectionCase{"KeyNotText", args({{Value(1), Value(0)}})}),
    [](const ::testing::TestParamInfo<MissingDirectionCase>& param) { return std::string(param.param.name); });

TEST_F(FerryChannelsTest, GetMidiSystemsNamesTheSystemsThatAnswerNow) {
  EXPECT_EQ(result("getMidiSystems", Value()), Value(ValueList{Value("fake")}));
  // The set of systems is changed between calls without a restart, so an answer kept from the
  // first call would fail the next two comparisons.
  system_->setSystems({});
  EXPECT_EQ(result("getMidiSystems", args({{Value("direction"), Value(0)}})), Value(ValueList{}))
      << "arguments are ignored";
  system_->setSystems({"ALSA", "JACK"});
  EXPECT_EQ(result("getMidiSystems", Value()), Value(ValueList{Value("ALSA"), Value("JACK")}));
}

TEST_F(FerryChannelsTest, SixtyFourBitDirectionCountsLikeThirtyTwoBit) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  EXPECT_EQ(result("getMidiDevices", args({{Value("direction"), Value(std::int64_t{0})}})),
            Value(ValueList{device("Mirel Editor", "Mirel Editor")}));
  // 1 << 40 has only zeros in its low 32 bits, so cutting it to 32 bits would give 0, input,
  // whereas it must count as output. Both directions hold a port of the same name, so this list
  // looks alike either way; the check below that the output is open tells the two apart.
  EXPECT_EQ(result("getMidiDevices", args({{Value("direction"), Value(std::int64_t{1} << 40)}})),
            Value(ValueList{device("Mirel Editor", "Mirel Editor")}));
  EXPECT_EQ(result("connect", args({{Value("handleId"), Value("Mirel Editor")},
                                    {Value("direction"), Value(std::int64_t{0})}})),
            Value(true));
  EXPECT_EQ(result("connect", args({{Value("handleId"), Value("Mirel Editor")},
                                    {Value("direction"), Value(std::int64_t{1} << 40)}})),
            Value(true));
  EXPECT_TRUE(system_->isOpen(in));
  EXPECT_TRUE(system_->isOpen(out));
  EXPECT_EQ(result("disconnect", args({{Value("handleId"), Value("Mirel Editor")},
                                       {Value("direction"), Value(std::int64_t{0})}})),
            Value(true));
  EXPECT_FALSE(system_->isOpen(in));
}

// One call on the device channel and the boolean it must answer. Two tests share these cases: one
// checks the answer, the other what reached the port.
struct BooleanCase {
  const char* name;
  const char* method;
  Value arguments;
  bool expected;
  friend std::ostream& operator<<(std::ostream& out, const BooleanCase& c) { return out << c.name; }
};

class BooleanMethodTest : public FerryChannelsTest, public ::testing::WithParamInterface<BooleanCase> {
 protected:
  // Sets up three kinds of port for the cases: "Mirel Editor" is open both ways, "Closed Out" is
  // listed by connectDevice but not opened, and "Nobody" does not exist. The ports are added
  // before connectDevice because its listing is what makes their handles known.
  void SetUp() override {
    output_ = system_->addPort(PortDirection::output, "Mirel Editor");
    system_->addPort(PortDirection::input, "Mirel Editor");
    system_->addPort(PortDirection::output, "Closed Out");
    connectDevice();
  }
  fake::FakePortId output_ = 0;
};

TEST_P(BooleanMethodTest, AnswersWithABoolean) {
  EXPECT_EQ(result(GetParam().method, GetParam().arguments), Value(GetParam().expected));
}

const Value kHandle = Value("Mirel Editor");
// A whole SysEx message, from 0xF0 to 0xF7. The tests look for these same bytes in what the fake
// port was sent.
const Value kRequest = Value(Bytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});

// Wrong types are refused even when they spell a valid message: a list of the numbers 0xF0, 0x7E,
// 0xF7 is not taken for bytes, nor is text. The last case shows that an empty message answers true
// even for an unknown port, so true does not prove that the port exists. "Closed Out" and "Nobody"
// keep a closed port and an unknown one as separate cases.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BooleanMethodTest,
    ::testing::Values(
        BooleanCase{"ConnectWithoutHandleId", "connect", args({{Value("direction"), Value(0)}}), false},
        BooleanCase{"ConnectWithoutDirection", "connect", args({{Value("handleId"), kHandle}}), false},
        BooleanCase{"ConnectHandleIdAsBytes", "connect",
                    args({{Value("handleId"), Value(Bytes{'M'})}, {Value("direction"), Value(0)}}), false},
        BooleanCase{"ConnectUnknownHandleId", "connect",
                    args({{Value("handleId"), Value("Nobody")}, {Value("direction"), Value(0)}}), false},
        BooleanCase{"ConnectWithoutArguments", "connect", Value(), false},
        BooleanCase{"DisconnectWithoutDirection", "disconnect", args({{Value("handleId"), kHandle}}), false},
        BooleanCase{"DisconnectUnknownHandleId", "disconnect",
                    args({{Value("handleId"), Value("Nobody")}, {Value("direction"), Value(1)}}), false},
        BooleanCase{"DisconnectClosedPort", "disconnect",
                    args({{Value("handleId"), Value("Closed Out")}, {Value("direction"), Value(1)}}), false},
        BooleanCase{"DisconnectOpenPort", "disconnect",
                    args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}}), true},
        BooleanCase{"SendMessage", "sendMessage", args({{Value("handleId"), kHandle}, {Value("msg"), kRequest}}),
                    true},
        BooleanCase{"SendMessageListInsteadOfBytes", "sendMessage",
                    args({{Value("handleId"), kHandle},
                          {Value("msg"), Value(ValueList{Value(0xF0), Value(0x7E), Value(0xF7)})}}),
                    false},
        BooleanCase{"SendMessageTextInsteadOfBytes", "sendMessage",
                    args({{Value("handleId"), kHandle}, {Value("msg"), Value("\xF0\xF7")}}), false},
        BooleanCase{"SendMessageWithoutHandleId", "sendMessage", args({{Value("msg"), kRequest}}), false},
        BooleanCase{"SendMessageWithoutMsg", "sendMessage", args({{Value("handleId"), kHandle}}), false},
        BooleanCase{"SendMessageToClosedPort", "sendMessage",
                    args({{Value("handleId"), Value("Closed Out")}, {Value("msg"), kRequest}}), false},
        BooleanCase{"SendMessageToUnknownPort", "sendMessage",
                    args({{Value("handleId"), Value("Nobody")}, {Value("msg"), kRequest}}), false},
        BooleanCase{"SendEmptyMessageToUnknownPort", "sendMessage",
                    args({{Value("handleId"), Value("Nobody")}, {Value("msg"), Value(Bytes{})}}), true}),
    [](const ::testing::TestParamInfo<BooleanCase>& param) { return std::string(param.param.name); });

TEST_P(BooleanMethodTest, SendsOnlyWhatItAnswersTrueFor) {
  // The expected count is worked out from the answer itself. For example, SendMessage answers true
  // with six bytes and so must leave one message on output_, while DisconnectOpenPort also answers
  // true but must leave none.
  const bool answered = result(GetParam().method, GetParam().arguments) == Value(true);
  const Value* msg = GetParam().arguments.find("msg");
  const Bytes* bytes = msg != nullptr ? msg->asBytes() : nullptr;
  // All three conditions matter: connect and disconnect can answer true without sending, a refused
  // sendMessage must leave no trace, and an empty message is accepted but puts nothing on the
  // port.
  const bool sends = std::string(GetParam().method) == "sendMessage" && answered && bytes != nullptr &&
                     !bytes->empty();
  EXPECT_EQ(system_->sent(output_).size(), sends ? 1u : 0u);
}

TEST_F(FerryChannelsTest, EmptyMessageAnswersTrueAndSendsNothing) {
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  system_->addPort(PortDirection::input, "Mirel Editor");
  connectDevice();
  // The port is open here, unlike in the case with the unknown port, so the empty log below comes
  // from the message being empty and not from a missing port.
  EXPECT_EQ(result("sendMessage", args({{Value("handleId"), kHandle}, {Value("msg"), Value(Bytes{})}})), Value(true));
  EXPECT_THAT(system_->sent(out), IsEmpty());
}

TEST_F(FerryChannelsTest, UnknownMethodsAreNotImplemented) {
  // The names cover a near miss, a different capital, an empty name, and listen and cancel, which
  // the event channels answer but the device channel does not.
  for (const char* method : {"getMidiDevice", "listen", "cancel", "GetMidiDevices", ""}) {
    EXPECT_EQ(call(method, args({{Value("direction"), Value(0)}})).kind, MethodReply::Kind::notImplemented)
        << method;
  }
  // Bytes that are not a method call at all.
  int answers = 0;
  // Starts out non-empty so that the check for an empty answer passes only if the reply callback
  // has really replaced it. The counter beside it catches a missing or a second reply.
  Bytes answer{0xFF};
  app_.sendRaw(kDeviceMethodChannel, Bytes{0x07, 0xFF, 0xFF}, [&](Bytes reply) {
    ++answers;
    answer = std::move(reply);
  });
  scheduler_.runUntilIdle();
  EXPECT_EQ(answers, 1);
  EXPECT_THAT(answer, IsEmpty());
}

TEST_F(FerryChannelsTest, ConnectBeforeListingFailsAndReopeningWorks) {
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  // The port already exists, yet connecting fails because no listing has made its handle known.
  EXPECT_EQ(result("connect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}})), Value(false));
  result("getMidiDevices", args({{Value("direction"), Value(1)}}));
  EXPECT_EQ(result("connect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}})), Value(true));
  EXPECT_EQ(result("connect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}})), Value(true));
  // The second connect answers true and opens the port again instead of leaving it as it was, so
  // the fake has counted two openings.
  EXPECT_EQ(system_->openCount(out), 2);
  EXPECT_TRUE(system_->isOpen(out));
}

TEST_F(FerryChannelsTest, MessageEventsStopOnCancelAndResumeOnListen) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Mirel Editor");
  // Listening comes before connectDevice because a port opened before the first listen does not
  // report its blocks.
  listen(kMessageEventChannel);
  connectDevice();

  ASSERT_TRUE(system_->feed(in, Bytes{0xF0, 0x01, 0xF7}));
  // The loop runs dry before the cancel so that the first block reaches the app while it still
  // listens.
  scheduler_.runUntilIdle();
  cancel(kMessageEventChannel);
  ASSERT_TRUE(system_->feed(in, Bytes{0xF0, 0x02, 0xF7}));
  // Running the loop here uses up the second block while nobody listens. Without it the block
  // could still be waiting at the next listen, and the test would no longer show that it is
  // dropped. The port is not reopened afterwards, so a cancel does not undo its reporting.
  scheduler_.runUntilIdle();
  listen(kMessageEventChannel);
  ASSERT_TRUE(system_->feed(in, Bytes{0xF0, 0x03, 0xF7}));
  scheduler_.runUntilIdle();

  EXPECT_THAT(app_.values(kMessageEventChannel),
              ElementsAre(messageEvent("Mirel Editor", {0xF0, 0x01, 0xF7}), messageEvent("Mirel Editor", {0xF0, 0x03, 0xF7})));
}

TEST_F(FerryChannelsTest, CancelWithoutListenIsAnError) {
  for (const char* channel : {kMessageEventChannel, kNotificationEventChannel}) {
    // The fixture does not listen by itself, so this cancel is the first call on the channel and
    // finds no stream.
    const MethodReply reply = call("cancel", Value(), channel);
    EXPECT_EQ(reply.kind, MethodReply::Kind::error);
    EXPECT_EQ(reply.error.code, "error");
    EXPECT_EQ(reply.error.message, "No active stream to cancel");
  }
}

TEST_F(FerryChannelsTest, PortOpenedBeforeTheFirstListenDoesNotReport) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Mirel Editor");
  connectDevice();
  listen(kMessageEventChannel);
  // The feed succeeds, so the port is open; the block is missing from the app because of when the
  // port was opened, not because the fake refused it.
  ASSERT_TRUE(system_->feed(in, Bytes{0xF0, 0x01, 0xF7}));
  scheduler_.runUntilIdle();
  EXPECT_THAT(app_.values(kMessageEventChannel), IsEmpty());
  // Reopened after the listen, it reports.
  result("connect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(0)}}));
  ASSERT_TRUE(system_->feed(in, Bytes{0xF0, 0x02, 0xF7}));
  scheduler_.runUntilIdle();
  EXPECT_THAT(app_.values(kMessageEventChannel), ElementsAre(messageEvent("Mirel Editor", {0xF0, 0x02, 0xF7})));
}

// A short message as the driver packs it into one integer, with the three bytes the app must
// receive.
struct ShortMessageCase {
  const char* name;
  std::uint32_t packed;
  Bytes block;
  friend std::ostream& operator<<(std::ostream& out, const ShortMessageCase& c) { return out << c.name; }
};

class ShortMessageTest : public FerryChannelsTest, public ::testing::WithParamInterface<ShortMessageCase> {};

// The lowest byte of the packed value comes first: 0x00403C90 gives 0x90, 0x3C, 0x40. The block
// has three bytes whatever the message needs, so a program change ends in one zero and a timing
// clock in two.
TEST_P(ShortMessageTest, ArrivesAsThreeBytes) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Mirel Editor");
  listen(kMessageEventChannel);
  connectDevice();
  ASSERT_TRUE(system_->feedShortMessage(in, GetParam().packed));
  scheduler_.runUntilIdle();
  EXPECT_THAT(app_.values(kMessageEventChannel), ElementsAre(messageEvent("Mirel Editor", GetParam().block)));
}

INSTANTIATE_TEST_SUITE_P(Messages, ShortMessageTest,
                         ::testing::Values(ShortMessageCase{"NoteOn", 0x00403C90, {0x90, 0x3C, 0x40}},
                                           ShortMessageCase{"ProgramChange", 0x000005C0, {0xC0, 0x05, 0x00}},
                                           ShortMessageCase{"TimingClock", 0x000000F8, {0xF8, 0x00, 0x00}}),
                         [](const ::testing::TestParamInfo<ShortMessageCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(FerryChannelsTest, NotificationsReportPortsComingAndGoingWithinASecond) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  listen(kNotificationEventChannel);
  // The watch starts counting from 0: the ports present count as added.
  advance(milliseconds(1000));
  // Two ports have appeared but one event is expected: the watch reports a change once per look,
  // not once per port. Going from none to two gives a single 1, and losing both below gives a
  // single 2.
  EXPECT_THAT(app_.values(kNotificationEventChannel), ElementsAre(Value(1)));

  system_->unplug(in);
  system_->unplug(out);
  advance(milliseconds(1000));
  EXPECT_THAT(app_.values(kNotificationEventChannel), ElementsAre(Value(1), Value(2)));

  system_->addPort(PortDirection::input, "Mirel Editor");
  advance(milliseconds(1000));
  EXPECT_THAT(app_.values(kNotificationEventChannel), ElementsAre(Value(1), Value(2), Value(1)));
}

TEST_F(FerryChannelsTest, WatchKeepsCountingWhileNobodyListens) {
  listen(kNotificationEventChannel);
  // The first look finds no ports, which equals the starting count of 0, so nothing is reported.
  advance(milliseconds(1000));
  cancel(kNotificationEventChannel);
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  advance(milliseconds(1000));
  EXPECT_THAT(app_.values(kNotificationEventChannel), IsEmpty()) << "a change while nobody listens is not reported";
  // Listening again does not start a second watch, and the missed change stays missed.
  listen(kNotificationEventChannel);
  // The watch took the new port into its count while nobody listened, so three more looks see no
  // difference and stay silent.
  advance(milliseconds(3000));
  EXPECT_THAT(app_.values(kNotificationEventChannel), IsEmpty());
  system_->unplug(in);
  advance(milliseconds(1000));
  // The count falls from one to none, which gives a 2. Had the watch stood still during the
  // cancel, it would have gone from none to none and reported nothing.
  EXPECT_THAT(app_.values(kNotificationEventChannel), ElementsAre(Value(2)));
  EXPECT_EQ(scheduler_.pendingTimers(), 1u) << "one watch timer";
}

TEST_F(FerryChannelsTest, VanishedPortsRefuseToSendAndCloseCleanly) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  listen(kMessageEventChannel);
  connectDevice();
  system_->unplug(in);
  system_->unplug(out);
  EXPECT_EQ(result("sendMessage", args({{Value("handleId"), kHandle}, {Value("msg"), kRequest}})), Value(false));
  EXPECT_FALSE(system_->feed(in, Bytes{0xF0, 0xF7}));
  // Unplugging does not make the plug-in forget the ports it opened, so disconnect still finds
  // them and answers true.
  EXPECT_EQ(result("disconnect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(0)}})), Value(true));
  EXPECT_EQ(result("disconnect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}})), Value(true));
  // Listing again no longer offers them; connecting to them fails.
  EXPECT_EQ(result("getMidiDevices", args({{Value("direction"), Value(0)}})), Value(ValueList{}));
  EXPECT_EQ(result("connect", args({{Value("handleId"), kHandle}, {Value("direction"), Value(0)}})), Value(false));
  scheduler_.runUntilIdle();
  EXPECT_THAT(app_.values(kMessageEventChannel), IsEmpty());
}

// The driver's thread delivers blocks while the platform thread opens, closes,
// cancels and listens. Run under ThreadSanitizer in the tsan preset.
TEST_F(FerryChannelsTest, DriverThreadDeliversWhilePortsOpenCloseAndListenersChange) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Mirel Editor");
  listen(kMessageEventChannel);
  connectDevice();

  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  // Plays the driver: it feeds blocks as fast as it can and counts those the port accepts. The
  // counter and the stop flag are atomic because both threads use them.
  std::thread driver([&] {
    std::uint8_t n = 0;
    while (!stop.load()) {
      // The mask keeps the middle byte below 0x80, so it cannot be mistaken for the 0xF0 or 0xF7
      // that the checks at the end look for.
      if (system_->feed(in, Bytes{0xF0, static_cast<std::uint8_t>(n & 0x7F), 0xF7})) ++delivered;
      ++n;
      std::this_thread::yield();
    }
  });
  const Value port = args({{Value("handleId"), kHandle}, {Value("direction"), Value(0)}});
  for (int round = 0; round < 200; ++round) {
    // The 200 rounds run each step 50 times. Every cancel follows a listen, either the one before
    // the loop or that of round 2, 6 and so on, so it does not meet the error for a missing
    // stream.
    switch (round % 4) {
      case 0: result("connect", port); break;
      case 1: cancel(kMessageEventChannel); break;
      case 2: listen(kMessageEventChannel); break;
      case 3: result("disconnect", port); break;
    }
    scheduler_.runTurn();  // the driver may keep the loop busy for good: one turn at a time
  }
  // Keep going until the driver has had a fair share of open time, counted from here:
  // the rounds above may already have delivered that many while nobody listened.
  result("connect", port);
  // Round 199 disconnected the port and round 198 was the last listen, so the connect just above
  // leaves the port both open and listened to. Without it the driver's feeds would find a closed
  // port and the wait below could go on for good.
  const int openedAt = delivered.load();
  while (delivered.load() < openedAt + 50) {
    scheduler_.runTurn();
    std::this_thread::yield();
  }
  stop = true;
  // The driver has to be finished before the loop is run until idle, since a thread that keeps
  // feeding could keep it from ever becoming idle.
  driver.join();
  scheduler_.runUntilIdle();

  // Every event is one whole, well-formed block of that port.
  const std::vector<Value> events = app_.values(kMessageEventChannel);
  // Without this check the loop below would pass on an empty list and prove nothing.
  EXPECT_FALSE(events.empty());
  for (const Value& event : events) {
    const Bytes* msg = event.find("msg") ? event.find("msg")->asBytes() : nullptr;
    ASSERT_NE(msg, nullptr);
    ASSERT_EQ(msg->size(), 3u);
    EXPECT_EQ(msg->front(), 0xF0);
    EXPECT_EQ(msg->back(), 0xF7);
    EXPECT_EQ(*event.find("handleId"), kHandle);
  }
}

// A MIDI system that stops answering (a stalled JACK server) holds up the plug-in's
// port thread, never the platform thread: the loop turns, its timers run, and the calls
// are answered, each once and in order, when the system answers again. Should the loop
// be held up, the watchdog ends the stall after a while, and the test says so.
class StalledSystemTest : public FerryChannelsTest {
 protected:
  // Far beyond what the stalled phase of a test takes.
  static constexpr milliseconds kWatchdogPatience{10000};

  // Listening to notifications starts the device watch, whose timer should go on during a stall.
  // The ports are opened while the system still answers, because connectDevice waits for each
  // result.
  void SetUp() override {
    in_ = system_->addPort(PortDirection::input, "Mirel Editor");
    out_ = system_->addPort(PortDirection::output, "Mirel Editor");
    listen(kNotificationEventChannel);
    connectDevice();
  }
  // Ends the stall even when a test has stopped at a failed ASSERT, so the port thread is not left
  // waiting in the fake system during teardown.
  void TearDown() override { endStall(); }

  void stall() {
    system_->setStalled(true);
    watchdog_.emplace(kWatchdogPatience, [this] { system_->setStalled(false); });
  }
  // May be called without a stall or a second time, as happens when a test ends its stall and
  // TearDown follows. The watchdog object is kept after disarming so that endedByWatchdog can
  // still ask it.
  void endStall() {
    if (watchdog_) watchdog_->disarm();
    system_->setStalled(false);
  }
  bool endedByWatchdog() const { return watchdog_ && watchdog_->fired(); }
  // Waits until the port thread waits for the system.
  ::testing::AssertionResult stuckInTheSystem() {
    // The wait also ends when the watchdog fires, and its result is not used: the checks below
    // find out which of the two happened, or whether patience ran out, and name the cause.
    pumpUntil([&] { return system_->stalledCalls() == 1 || endedByWatchdog(); }, kAnswerPatience);
    if (endedByWatchdog()) return ::testing::AssertionFailure() << "the platform thread waited for the stalled system";
    if (system_->stalledCalls() != 1) return ::testing::AssertionFailure() << "the port thread did not reach the system";
    return ::testing::AssertionSuccess();
  }
  // Sends a call without waiting for it; its answers go to `answers_[index]`.
  void send(const char* method, const Value& arguments, std::size_t index) {
    // Returns before the answer comes, unlike result, so several calls can queue up behind a
    // stalled one. A reply that cannot be decoded is recorded as a text value, which fails the
    // later comparison instead of going unnoticed.
    app_.call(kDeviceMethodChannel, method, arguments, [this, index](std::optional<MethodReply> reply) {
      answers_[index].push_back(reply ? reply->result : Value("undecodable"));
      order_.push_back(index);
    });
  }

  fake::FakePortId in_ = 0;
  fake::FakePortId out_ = 0;
  // Answers are kept in a list per call so that a second answer to the same call shows up; order_
  // records the order across calls.
  std::map<std::size_t, std::vector<Value>> answers_;
  std::vector<std::size_t> order_;
  std::optional<test_support::Watchdog> watchdog_;
};

// Built from kHandle when the program starts, so it has to stay below kHandle in this file:
// globals of one file are initialized in the order they are written.
const Value kInput = args({{Value("handleId"), kHandle}, {Value("direction"), Value(0)}});
const Value kOutput = args({{Value("handleId"), kHandle}, {Value("direction"), Value(1)}});

TEST_F(StalledSystemTest, HoldsUpNoCallOfThePlatformThreadAndEveryCallIsAnsweredInOrderWhenItAnswers) {
  stall();
  // This disconnect is the call that gets stuck in the system. The four after it wait their turn
  // behind it, which is why the fake counts one stalled call and not five.
  send("disconnect", kInput, 0);
  send("getMidiDevices", args({{Value("direction"), Value(0)}}), 1);
  send("connect", kInput, 2);
  send("sendMessage", args({{Value("handleId"), kHandle}, {Value("msg"), kRequest}}), 3);
  send("getMidiSystems", Value(), 4);
  ASSERT_TRUE(stuckInTheSystem());

  // The editor's clock and the device watch tick on, five seconds of them.
  int clockTicks = 0;
  std::vector<core::Timer> clock;
  for (int second = 1; second <= 5; ++second) {
    clock.push_back(scheduler_.schedule(milliseconds(1000 * second), [&] { ++clockTicks; }));
  }
  scheduler_.advance(milliseconds(5000));
  // The timers are due at 1000, 2000 and so on up to 5000 ms, and advancing by 5000 ms includes
  // the last one.
  EXPECT_EQ(clockTicks, 5);
  EXPECT_FALSE(endedByWatchdog()) << "the platform thread waited for the stalled system";
  EXPECT_TRUE(answers_.empty()) << "answered while the system stalls";
  EXPECT_EQ(system_->stalledCalls(), 1) << "the port thread waits in one call";

  endStall();
  ASSERT_TRUE(pumpUntil([&] { return order_.size() == 5; }, kAnswerPatience));
  // Lets whatever is still under way arrive after the fifth answer, so that a duplicate would be
  // seen by the checks below.
  settle();
  EXPECT_THAT(order_, ElementsAre(0u, 1u, 2u, 3u, 4u));
  EXPECT_THAT(answers_[0], ElementsAre(Value(true)));
  EXPECT_THAT(answers_[1], ElementsAre(Value(ValueList{device("Mirel Editor", "Mirel Editor")})));
  EXPECT_THAT(answers_[2], ElementsAre(Value(true)));
  EXPECT_THAT(answers_[3], ElementsAre(Value(true)));
  EXPECT_THAT(answers_[4], ElementsAre(Value(ValueList{Value("fake")})));
  EXPECT_TRUE(system_->isOpen(in_));
  // The fake counts openings over time, not ports open now: one from connectDevice and one from
  // the connect sent after the disconnect.
  EXPECT_EQ(system_->openCount(in_), 2);
  EXPECT_EQ(system_->sent(out_), std::vector<Bytes>{*kRequest.asBytes()});
}

TEST_F(StalledSystemTest, HostGoesAtOnceRefusingWhatIsOpenAndThePortsCloseWhenTheSystemAnswers) {
  stall();
  send("disconnect", kInput, 0);  // under way when the host goes
  send("getMidiDevices", args({{Value("direction"), Value(1)}}), 1);  // waiting
  send("sendMessage", args({{Value("handleId"), kHandle}, {Value("msg"), kRequest}}), 2);
  ASSERT_TRUE(stuckInTheSystem());

  // Destroying the host answers the outstanding calls with refusals: false for the disconnect and
  // the send, an empty list for the listing. It must not wait for the port thread, which is still
  // stuck, as only the watchdog could then release it.
  host_.reset();
  EXPECT_FALSE(endedByWatchdog()) << "the host waited for the stalled system";
  scheduler_.runUntilIdle();
  EXPECT_THAT(order_, ElementsAre(0u, 1u, 2u));
  EXPECT_THAT(answers_[0], ElementsAre(Value(false)));
  EXPECT_THAT(answers_[1], ElementsAre(Value(ValueList{})));
  EXPECT_THAT(answers_[2], ElementsAre(Value(false)));

  // The port thread goes on by itself once the system answers, closes the ports and
  // reaches nothing of the host (which ASan and TSan would see).
  endStall();
  // The port thread runs in real time, so the test has to pump until both ports are closed. The
  // disconnect was answered false above although its port does close in the end.
  EXPECT_TRUE(pumpUntil([&] { return !system_->isOpen(in_) && !system_->isOpen(out_); }, kAnswerPatience));
  EXPECT_THAT(system_->sent(out_), IsEmpty()) << "work waiting when the host went is dropped";
  scheduler_.advance(milliseconds(5000));
  // Five more seconds of virtual time and the end of the stall bring no second answer to the three
  // calls.
  EXPECT_EQ(order_.size(), 3u);
}

// The host destroys the registrar while the driver's thread is still delivering:
// nothing reaches the host afterwards (ASan/TSan would see it) and the ports close.
TEST_F(FerryChannelsTest, HostTeardownWhileBlocksArrive) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Mirel Editor");
  listen(kMessageEventChannel);
  listen(kNotificationEventChannel);
  connectDevice();
  std::atomic<bool> stop{false};
  // Counts accepted blocks so that the teardown waits for 20 of them and therefore happens with
  // the driver in full flow.
  std::atomic<int> fed{0};
  std::thread driver([&] {
    while (!stop.load()) {
      if (system_->feed(in, Bytes{0xF0, 0x11, 0xF7})) ++fed;
      std::this_thread::yield();
    }
  });
  while (fed.load() < 20) std::this_thread::yield();
  // The driver is not stopped first, so its feeds may overlap the teardown. The system answers
  // here, so the port is already closed when reset returns, unlike in the stalled case, where it
  // closes later.
  host_.reset();
  EXPECT_FALSE(system_->isOpen(in)) << "the plug-in's ports close with the registrar";
  stop = true;
  driver.join();
  // Runs what was queued before the teardown, then moves the clock on past several looks of the
  // device watch, so that a leftover task or timer that still used the host would run now.
  scheduler_.runUntilIdle();
  scheduler_.advance(milliseconds(5000));
}

}  // namespace
}  // namespace midi_connection
