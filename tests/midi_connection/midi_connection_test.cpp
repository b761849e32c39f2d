/*
 * Drives PlatformChannelMidiConnection against a fake plug-in on the other side of the same
 * Messenger. Requests travel over the device method channel, while MIDI messages and notifications
 * arrive over two event channels. The connection tests set up the plug-in's behaviour, listen with
 * a StreamProbe, run the virtual scheduler until idle and then read the recorded values, errors
 * and completions. What they pin down is how loosely typed channel values become typed results:
 * which are mapped, which are dropped and which end in an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channels/fake_plugin.h"
#include "channels/messenger.h"
#include "channels/method_channel.h"
#include "support/loop/stream_recorder.h"
#include "core/virtual_scheduler.h"
#include "midi_connection/midi_connection.h"
#include "midi_connection/platform_channel_midi_connection.h"

namespace midi_connection {
namespace {

using channels::Bytes;
using channels::MethodCall;
using channels::Value;
using channels::ValueList;
using channels::ValueMap;
using channels::testing::FakePlugin;
using test_support::StreamProbe;
using ::testing::ElementsAre;

// The order of the members matters, since they are built from top to bottom and destroyed in
// reverse. The scheduler is installed before the messenger, plug-in and connection exist and stays
// so until they are gone, and the messenger outlives the two that are attached to it.
class MidiConnectionTest : public ::testing::Test {
 protected:
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  channels::Messenger messenger;
  FakePlugin plugin{messenger.plugins()};
  PlatformChannelMidiConnection connection{messenger.app()};

  const std::vector<MethodCall>& deviceCalls() { return plugin.calls(kDeviceMethodChannel); }
};

TEST_F(MidiConnectionTest, OperationsSendTheirArguments) {
  // One answer serves every call here. It is no valid device list, so the two device probes are
  // left unchecked and only the recorded calls matter for them.
  plugin.answerWith(kDeviceMethodChannel, Value(true));
  StreamProbe<std::vector<MidiDevice>> inputs, outputs;
  StreamProbe<bool> results;
  auto s1 = inputs.listen(connection.getMidiDevices(Direction::input));
  auto s2 = outputs.listen(connection.getMidiDevices(Direction::output));
  auto s3 = results.listen(connection.connect("Mirel Editor", Direction::input));
  auto s4 = results.listen(connection.disconnect("Mirel Editor", Direction::output));
  auto s5 = results.listen(connection.sendMessage("Mirel Editor", {0xF0, 0x7E, 0xF7}));
  scheduler.runUntilIdle();

  // The calls must arrive in the order of the listens above, with the direction sent as a 32-bit
  // integer, 0 for input and 1 for output.
  EXPECT_THAT(deviceCalls(),
              ElementsAre(MethodCall{"getMidiDevices", ValueMap{{"direction", std::int32_t{0}}}},
                          MethodCall{"getMidiDevices", ValueMap{{"direction", std::int32_t{1}}}},
                          MethodCall{"connect", ValueMap{{"handleId", "Mirel Editor"}, {"direction", std::int32_t{0}}}},
                          MethodCall{"disconnect", ValueMap{{"handleId", "Mirel Editor"}, {"direction", std::int32_t{1}}}},
                          MethodCall{"sendMessage", ValueMap{{"handleId", "Mirel Editor"}, {"msg", Bytes{0xF0, 0x7E, 0xF7}}}}));
  // connect, disconnect and sendMessage share this probe, so it holds one true from each.
  EXPECT_THAT(results.values, ElementsAre(true, true, true));
}

// Values outside a byte are cut, neither refused nor clamped: 0x1FF becomes 0xFF, 256 becomes
// 0x00, 0x1234 becomes 0x34 and -1 becomes 0xFF. The message keeps its six entries.
TEST_F(MidiConnectionTest, SendMessageSendsOnlyTheLow8BitsOfEachValue) {
  plugin.answerWith(kDeviceMethodChannel, Value(true));
  StreamProbe<bool> result;
  auto sub = result.listen(connection.sendMessage("out", {0xF0, 0x1FF, 256, 0x1234, -1, 0xF7}));
  scheduler.runUntilIdle();
  ASSERT_EQ(deviceCalls().size(), 1u);
  EXPECT_EQ(*deviceCalls()[0].arguments.find("msg"), Value(Bytes{0xF0, 0xFF, 0x00, 0x34, 0xFF, 0xF7}));
}

// An entry counts when both its handle id and its name are texts. A bad entry is left out by
// itself, without an error and without losing its neighbours, and an extra key does no harm. The
// ids b-id and a-id come in that order to show that the list is not sorted.
TEST_F(MidiConnectionTest, PortListKeepsOnlyWellFormedPortsInThePlugInsOrder) {
  plugin.answerWith(kDeviceMethodChannel,
                    ValueList{
                        ValueMap{{"handleId", "b-id"}, {"name", "Mirel Editor"}},
                        ValueMap{{"name", "no handle id"}},
                        ValueMap{{"handleId", "x"}, {"name", std::int32_t{3}}},
                        ValueMap{{"handleId", Bytes{'y'}}, {"name", "handle id not a text"}},
                        Value("not a map"),
                        Value(),
                        ValueMap{{"name", "Other"}, {"handleId", "a-id"}, {"extra", true}},
                    });
  StreamProbe<std::vector<MidiDevice>> probe;
  auto sub = probe.listen(connection.getMidiDevices(Direction::input));
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.values.size(), 1u);
  EXPECT_THAT(probe.values[0], ElementsAre(MidiDevice{"Mirel Editor", "b-id"}, MidiDevice{"Other", "a-id"}));
  EXPECT_EQ(probe.done, 1);
}

// Puts each answer to both connect and getMidiDevices, because the same value can suit one and not
// the other. Null is accepted by both, as false and as no devices, whereas the integer 1 is not
// taken for true.
TEST_F(MidiConnectionTest, ResultsAreMappedOrRefused) {
  struct Case {
    const char* name;
    Value result;
    // Holds false for a plain "no" and nothing for an error, so the check below must ask whether
    // it has a value, not what the value is.
    std::optional<bool> expectedBool;                   // connect; none: an error
    std::optional<std::size_t> expectedDeviceCount;     // getMidiDevices; none: an error
  };
  const Case cases[] = {
      {"null", Value(), false, 0u},
      {"true", Value(true), true, std::nullopt},
      {"false", Value(false), false, std::nullopt},
      {"empty list", Value(ValueList{}), std::nullopt, 0u},
      {"integer", Value(std::int32_t{1}), std::nullopt, std::nullopt},
      {"map", Value(ValueMap{}), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.answerWith(kDeviceMethodChannel, c.result);
    // New probes for each case, so that the counts below belong to this answer alone.
    StreamProbe<bool> connected;
    StreamProbe<std::vector<MidiDevice>> devices;
    auto a = connected.listen(connection.connect("in", Direction::input));
    auto b = devices.listen(connection.getMidiDevices(Direction::input));
    scheduler.runUntilIdle();

    if (c.expectedBool) {
      EXPECT_THAT(connected.values, ElementsAre(*c.expectedBool));
    } else {
      EXPECT_TRUE(connected.values.empty());
      ASSERT_EQ(connected.errors.size(), 1u);
      // as gives a null pointer for an error of another type; the assertion stops the test before
      // the code is read through it.
      ASSERT_NE(connected.errors[0].as<channels::ChannelError>(), nullptr);
      EXPECT_EQ(connected.errors[0].as<channels::ChannelError>()->code, "invalid-result");
    }
    if (c.expectedDeviceCount) {
      ASSERT_EQ(devices.values.size(), 1u);
      EXPECT_EQ(devices.values[0].size(), *c.expectedDeviceCount);
    } else {
      EXPECT_TRUE(devices.values.empty());
      EXPECT_EQ(devices.errors.size(), 1u);
    }
    // The stream completes once in either outcome, so a listener sees an end after an error too.
    EXPECT_EQ(connected.done, 1);
    EXPECT_EQ(devices.done, 1);
  }
}

// Entries that are not texts are skipped, so the four-entry list yields ALSA and JACK. Null means
// no systems, but a bare text is an error and is not wrapped into a list of one.
TEST_F(MidiConnectionTest, MidiSystemsAreTheTextsTheListHolds) {
  struct Case {
    const char* name;
    Value result;
    // An empty vector expects one emitted, empty list; no vector expects an error and no value.
    std::optional<std::vector<std::string>> systems;  // none: an error
  };
  const Case cases[] = {
      {"list", Value(ValueList{Value("ALSA"), Value(std::int32_t{3}), Value(), Value("JACK")}),
       std::vector<std::string>{"ALSA", "JACK"}},
      {"empty list", Value(ValueList{}), std::vector<std::string>{}},
      {"null", Value(), std::vector<std::string>{}},
      {"text", Value("JACK"), std::nullopt},
      {"map", Value(ValueMap{}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.answerWith(kDeviceMethodChannel, c.result);
    StreamProbe<std::vector<std::string>> probe;
    auto sub = probe.listen(connection.getMidiSystems());
    scheduler.runUntilIdle();
    if (c.systems) {
      EXPECT_THAT(probe.values, ElementsAre(*c.systems));
    } else {
      EXPECT_TRUE(probe.values.empty());
      ASSERT_EQ(probe.errors.size(), 1u);
      ASSERT_NE(probe.errors[0].as<channels::ChannelError>(), nullptr);
      EXPECT_EQ(probe.errors[0].as<channels::ChannelError>()->code, "invalid-result");
    }
    EXPECT_EQ(probe.done, 1);
  }
  // The recorded calls pile up over the cases, so this looks at the last one; the method is sent
  // with a null argument.
  EXPECT_EQ(deviceCalls().back(), (MethodCall{"getMidiSystems", Value()}));
}

// A refusal by the plug-in itself must reach the listener with its own code, here "busy", and must
// not be turned into false as a null answer is.
TEST_F(MidiConnectionTest, ChannelErrorsAreNotCaught) {
  plugin.handle(kDeviceMethodChannel,
                [](const MethodCall&) { return channels::encodeErrorEnvelope("busy", std::string("Port busy")); });
  StreamProbe<bool> probe;
  auto sub = probe.listen(connection.connect("in", Direction::input));
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  ASSERT_NE(probe.errors[0].as<channels::ChannelError>(), nullptr);
  EXPECT_EQ(probe.errors[0].as<channels::ChannelError>()->code, "busy");
}

// The plug-in is given no answer or handler for the channel, and the call must then end in an
// error of its own type, not in an empty device list.
TEST_F(MidiConnectionTest, WithoutThePlugInOperationsFailAsNotImplemented) {
  StreamProbe<std::vector<MidiDevice>> probe;
  auto sub = probe.listen(connection.getMidiDevices(Direction::output));
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  EXPECT_NE(probe.errors[0].as<channels::NotImplementedError>(), nullptr);
}

// Nothing is dropped here: eight events give eight notifications. Codes 1 and 2 are recognized,
// the latter even as a 64-bit integer, and everything else becomes unknown, including the text "1"
// and true.
TEST_F(MidiConnectionTest, NotificationsMapTheirCodeOtherwiseUnknown) {
  plugin.handle(kNotificationEventChannel);
  StreamProbe<MidiNotification> probe;
  auto sub = probe.listen(connection.getNotificationEventStream());
  // Lets the listen request reach the plug-in before the events are emitted.
  scheduler.runUntilIdle();
  for (const Value& event : {Value(std::int32_t{1}), Value(std::int64_t{2}), Value(std::int32_t{0}),
                             Value(std::int32_t{7}), Value(std::int32_t{-1}), Value("1"), Value(), Value(true)}) {
    plugin.emit(kNotificationEventChannel, event);
  }
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(MidiNotification::msgObjectAdded, MidiNotification::msgObjectRemoved,
                                        MidiNotification::unknown, MidiNotification::unknown, MidiNotification::unknown,
                                        MidiNotification::unknown, MidiNotification::unknown, MidiNotification::unknown));
}

// Unlike notifications, malformed messages vanish without a value: of these six events the first
// and the last come through. The bytes must arrive as a byte array, as a list of integers is
// dropped even if its numbers would fit, and the order of the map's keys plays no part.
TEST_F(MidiConnectionTest, MessageEventsThatAreNotAHandleIdAndAByteArrayAreDropped) {
  plugin.handle(kMessageEventChannel);
  StreamProbe<MidiMessage> probe;
  auto sub = probe.listen(connection.getMessageEventStream());
  scheduler.runUntilIdle();
  const Value events[] = {
      ValueMap{{"handleId", "in"}, {"msg", Bytes{0xF0, 0x00, 0xFF, 0xF7}}},
      ValueMap{{"handleId", "in"}, {"msg", ValueList{std::int32_t{0xF0}, std::int32_t{0xF7}}}},  // a list, not bytes
      ValueMap{{"msg", Bytes{0x90}}},                                                              // no handle id
      ValueMap{{"handleId", std::int32_t{1}}, {"msg", Bytes{0x90}}},                               // id not a text
      Value(Bytes{0x90}),                                                                          // not a map
      ValueMap{{"msg", Bytes{0x80, 0x40, 0x00}}, {"handleId", "in"}},
  };
  for (const auto& e : events) plugin.emit(kMessageEventChannel, e);
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(MidiMessage{{0xF0, 0x00, 0xFF, 0xF7}, "in"}, MidiMessage{{0x80, 0x40, 0x00}, "in"}));
}

// Both getters hand out the same stream object every time, and listeners share one subscription at
// the plug-in.
TEST_F(MidiConnectionTest, EventStreamsAreBuiltOnceAndListenedToOnce) {
  plugin.handle(kMessageEventChannel);
  plugin.handle(kNotificationEventChannel);
  EXPECT_EQ(&connection.getMessageEventStream(), &connection.getMessageEventStream());
  EXPECT_EQ(&connection.getNotificationEventStream(), &connection.getNotificationEventStream());

  StreamProbe<MidiMessage> first, second;
  auto a = first.listen(connection.getMessageEventStream());
  auto b = second.listen(connection.getMessageEventStream());
  scheduler.runUntilIdle();
  // Two listeners have led to a single "listen" request.
  EXPECT_EQ(plugin.methods(kMessageEventChannel), std::vector<std::string>{"listen"});
  // Fetching the notification stream above was not enough to contact the plug-in; that takes a
  // listener.
  EXPECT_TRUE(plugin.methods(kNotificationEventChannel).empty());

  plugin.emit(kMessageEventChannel, ValueMap{{"handleId", "in"}, {"msg", Bytes{0xFE}}});
  scheduler.runUntilIdle();
  EXPECT_THAT(first.values, ElementsAre(MidiMessage{{0xFE}, "in"}));
  EXPECT_THAT(second.values, ElementsAre(MidiMessage{{0xFE}, "in"}));

  // Once both listeners have gone, the plug-in gets a single "cancel".
  a.cancel();
  b.cancel();
  scheduler.runUntilIdle();
  EXPECT_EQ(plugin.methods(kMessageEventChannel), (std::vector<std::string>{"listen", "cancel"}));
}

TEST_F(MidiConnectionTest, TheFacadeUsesItsPlatform) {
  plugin.answerWith(kDeviceMethodChannel, Value(true));
  StreamProbe<bool> probe;
  // The facade is a temporary, destroyed at the end of this statement and before the scheduler
  // runs, so the answer must arrive without it.
  auto sub = probe.listen(MidiConnection(connection).connect("in", Direction::input));
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(true));
  EXPECT_EQ(deviceCalls().size(), 1u);
}

// The numbers are those exchanged with the plug-in, so changing one breaks the channel's format.
// from gives nothing for a code it does not know; turning such a code into unknown is left to the
// notification stream.
TEST(MidiTypes, CodesAndOrder) {
  EXPECT_THAT(Direction::values(), ElementsAre(Direction::input, Direction::output));
  EXPECT_EQ(Direction::input.code(), 0);
  EXPECT_EQ(Direction::output.code(), 1);
  EXPECT_EQ(Direction::from(1), Direction::output);
  EXPECT_EQ(Direction::from(2), std::nullopt);
  EXPECT_EQ(MidiNotification::from(2), MidiNotification::msgObjectRemoved);
  EXPECT_EQ(MidiNotification::from(3), std::nullopt);
  EXPECT_EQ(MidiNotification::msgObjectAdded.toString(), "MidiNotification.msgObjectAdded");
  EXPECT_EQ((MidiDeviceInfo{"in", "out"}), (MidiDeviceInfo{"in", "out"}));
  // One differing field, here the second, is enough to make two infos unequal.
  EXPECT_NE((MidiDeviceInfo{"in", "out"}), (MidiDeviceInfo{"in", "other"}));
}

}  // namespace
}  // namespace midi_connection
