// MidiDeviceManager over the fake MIDI system: listing, handle ids, opening and
// closing, sending, received blocks and the device watch on manual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "midi_connection/native/backends/fake/fake_midi_backend.h"
#include "midi_connection/native/midi_device_manager.h"

namespace midi_connection {
namespace {

using fake::Bytes;
using fake::FakeMidiBackend;
using fake::FakeMidiSystem;
using fake::ManualWatchTimer;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr std::int64_t kIn = 0;
constexpr std::int64_t kOut = 1;

// What the message callback saw: the handle id and the block read back inside it.
struct Delivery {
  std::string handleId;
  // An empty optional and an empty block mean different things: std::nullopt says the id names no
  // open input port, Bytes{} says the port is open but has received nothing yet.
  std::optional<Bytes> block;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// The fixture shares the fake system and the clock with the backend and timer inside the manager.
// A test can therefore change ports and move time from outside, and can go on doing so after
// manager_.reset() to see that nothing reaches the old manager.
class ManagerTest : public ::testing::Test {
 protected:
  ManagerTest()
      : system_(std::make_shared<FakeMidiSystem>()),
        clock_(std::make_shared<ManualWatchTimer::Clock>()),
        manager_(std::make_unique<MidiDeviceManager>(std::make_unique<FakeMidiBackend>(system_),
                                                     std::make_unique<ManualWatchTimer>(clock_))) {}

  // A callback that reads the block back the way the message channel does.
  void recordDeliveries() {
    // Call this before Connect, because an input port keeps the callback that was set when it was
    // opened. The callback calls back into the manager, so a manager that held a non-recursive
    // lock needed by GetReceivedData during delivery would deadlock here.
    ASSERT_TRUE(manager_->SetMessageCallback([this](const std::string& handleId) {
      std::lock_guard lock(mutex_);
      deliveries_.push_back({handleId, manager_->GetReceivedData(handleId)});
    }));
  }
  // Returns a copy made under the lock, so matchers work on a snapshot while later blocks can
  // still be recorded.
  std::vector<Delivery> deliveries() {
    std::lock_guard lock(mutex_);
    return deliveries_;
  }

  std::shared_ptr<FakeMidiSystem> system_;
  std::shared_ptr<ManualWatchTimer::Clock> clock_;
  std::unique_ptr<MidiDeviceManager> manager_;
  std::mutex mutex_;
  std::vector<Delivery> deliveries_;
};

// "Zeta In" is added first and must come out second, which a listing in system order would get
// wrong.
TEST_F(ManagerTest, ListsPortsOrderedByHandleIdNotBySystemOrder) {
  system_->addPort(PortDirection::input, "Zeta In");
  system_->addPort(PortDirection::input, "Mirel Editor");
  system_->addPort(PortDirection::output, "Only Out");
  EXPECT_THAT(manager_->GetMidiDevices(kIn),
              ElementsAre(Pair("Mirel Editor", "Mirel Editor"), Pair("Zeta In", "Zeta In")));
  // Any direction code but 0 is output.
  EXPECT_THAT(manager_->GetMidiDevices(7), ElementsAre(Pair("Only Out", "Only Out")));
  EXPECT_THAT(manager_->GetMidiDevices(-1), ElementsAre(Pair("Only Out", "Only Out")));
}

TEST_F(ManagerTest, SameNameDifferentInterfacePathsGetDifferentHandleIds) {
  // Paths of 50 bytes and more contribute bytes 8 to 48.
  const std::string pathA = "\\\\?\\usb#vid_1234&pid_0001&mi_00#7&aaaa&0&0000#{6994ad04}";
  // Bytes 8 to 48 run from "vid_1234" to "{69", so they take in "aaaa" or "bbbb" at bytes 34 to
  // 37. That is the one place where the two paths differ, and it keeps the ids apart.
  const std::string pathB = "\\\\?\\usb#vid_1234&pid_0001&mi_00#7&bbbb&0&0000#{6994ad04}";
  system_->addPort(PortDirection::input, "Mirel", pathA);
  system_->addPort(PortDirection::input, "Mirel", pathB);
  EXPECT_THAT(manager_->GetMidiDevices(kIn),
              ElementsAre(Pair("Mirel" + pathA.substr(8, 41), "Mirel"), Pair("Mirel" + pathB.substr(8, 41), "Mirel")));
}

TEST_F(ManagerTest, EqualHandleIdsKeepTheFirstPortAndConnectOpensIt) {
  // Paths that differ only after byte 48 give equal handle ids.
  const std::string common(49, 'x');
  // The path is 49 + 1 = 50 bytes, just long enough to be cut. The differing digit is byte 49, one
  // past the last byte used, so both ids are "Mirel" plus 41 times x.
  const auto first = system_->addPort(PortDirection::input, "Mirel", common + "1");
  const auto second = system_->addPort(PortDirection::input, "Mirel", common + "2");
  const std::string id = "Mirel" + common.substr(8, 41);
  EXPECT_THAT(manager_->GetMidiDevices(kIn), ElementsAre(Pair(id, "Mirel")));
  EXPECT_TRUE(manager_->Connect(id, kIn));
  EXPECT_TRUE(system_->isOpen(first));
  EXPECT_FALSE(system_->isOpen(second));
}

TEST_F(ManagerTest, PortWithoutUsableNameIsLeftOutAndLaterPortsOpenTheirOwnPorts) {
  // The unnamed port comes first in the system, so "Mirel Editor" is first in the listing but
  // second in the system. Using the listing position as the port number would open the wrong port,
  // which the isOpen check at the end catches.
  system_->addUnnamedPort(PortDirection::output);
  const auto editor = system_->addPort(PortDirection::output, "Mirel Editor");
  EXPECT_THAT(manager_->GetMidiDevices(kOut), ElementsAre(Pair("Mirel Editor", "Mirel Editor")));
  EXPECT_TRUE(manager_->Connect("Mirel Editor", kOut));
  EXPECT_TRUE(system_->isOpen(editor));
}

TEST_F(ManagerTest, ConnectNeedsTheHandleIdInTheLastListingOfThatDirection) {
  system_->addPort(PortDirection::input, "Mirel Editor");
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kIn)) << "before any listing";
  // The listing is called for its side effect: it renews what Connect knows about outputs and must
  // leave inputs unknown.
  manager_->GetMidiDevices(kOut);
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kIn)) << "only the other direction was listed";
  manager_->GetMidiDevices(kIn);
  EXPECT_FALSE(manager_->Connect("Unknown", kIn));
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kOut)) << "listed as input only";
  EXPECT_TRUE(manager_->Connect("Mirel Editor", kIn));
  EXPECT_TRUE(manager_->IsConnected("Mirel Editor", kIn));
  EXPECT_FALSE(manager_->IsConnected("Mirel Editor", kOut));
}

TEST_F(ManagerTest, ConnectOfAnOpenPortClosesAndReopensIt) {
  const auto port = system_->addPort(PortDirection::output, "Mirel Editor");
  manager_->GetMidiDevices(kOut);
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kOut));
  EXPECT_TRUE(manager_->Connect("Mirel Editor", kOut));
  // A count of 2 shows that the second Connect really opened the port again instead of returning
  // true because it was already open.
  EXPECT_EQ(system_->openCount(port), 2);
  EXPECT_TRUE(system_->isOpen(port));

  // The result is the reopening's: it fails, and nothing stays recorded.
  system_->setOpenFails(port, true);
  // The old opening is closed before the new one is tried, so a failed reopening leaves the port
  // closed rather than falling back to the earlier connection.
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kOut));
  EXPECT_FALSE(system_->isOpen(port));
  EXPECT_FALSE(manager_->IsConnected("Mirel Editor", kOut));
}

TEST_F(ManagerTest, ReconnectKeepsThePortThatRefusesToClose) {
  const auto port = system_->addPort(PortDirection::input, "Mirel Editor");
  recordDeliveries();
  manager_->GetMidiDevices(kIn);
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kIn));
  system_->setCloseFails(port, true);
  // Connect has to close the port before reopening it, and a refused close ends the attempt there.
  // The open count below stays at 1, so no second opening is stacked on the first.
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kIn));
  EXPECT_FALSE(manager_->Disconnect("Mirel Editor", kIn));
  EXPECT_EQ(system_->openCount(port), 1);
  // Still recorded and still delivering.
  ASSERT_TRUE(system_->feed(port, Bytes{0xF0, 0x01, 0xF7}));
  EXPECT_THAT(deliveries(), ElementsAre(Delivery{"Mirel Editor", Bytes{0xF0, 0x01, 0xF7}}));
  system_->setCloseFails(port, false);
  // This succeeds without another Connect, which shows that the failed attempts did not drop the
  // record of the open port.
  EXPECT_TRUE(manager_->Disconnect("Mirel Editor", kIn));
}

// Both ports have the same name and no path, so their handle ids are equal and the direction alone
// tells them apart. Closing one must leave the other open.
TEST_F(ManagerTest, DisconnectClosesOnlyOpenPortsOfThatDirection) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  manager_->GetMidiDevices(kIn);
  manager_->GetMidiDevices(kOut);
  EXPECT_FALSE(manager_->Disconnect("Mirel Editor", kIn)) << "not open";
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kIn));
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kOut));
  EXPECT_TRUE(manager_->Disconnect("Mirel Editor", kOut));
  EXPECT_FALSE(system_->isOpen(out));
  EXPECT_TRUE(system_->isOpen(in));
  EXPECT_FALSE(manager_->Disconnect("Mirel Editor", kOut)) << "already closed";
  EXPECT_TRUE(manager_->Disconnect("Mirel Editor", kIn));
  EXPECT_FALSE(system_->isOpen(in));
}

TEST_F(ManagerTest, SendMessageReachesOnlyAnOpenWorkingOutputPort) {
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  // A six-byte SysEx identity request, framed by F0 and F7. Its length matters for the block size
  // limit below.
  const Bytes request{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  manager_->GetMidiDevices(kOut);
  EXPECT_FALSE(manager_->SendMessage("Mirel Editor", request)) << "not open";
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kOut));
  EXPECT_TRUE(manager_->SendMessage("Mirel Editor", request));
  EXPECT_FALSE(manager_->SendMessage("Mirel Editor", Bytes{})) << "empty block";
  EXPECT_FALSE(manager_->SendMessage("Other", request)) << "unknown handle id";
  // One byte less than the request needs, so the block must be refused whole rather than cut or
  // split.
  system_->setMaxBlockSize(5);
  EXPECT_FALSE(manager_->SendMessage("Mirel Editor", request)) << "larger than the port carries";
  // The limit is lifted again so that the next refusal can come from the driver error alone. Each
  // fault is undone before the following one for the same reason.
  system_->setMaxBlockSize(SIZE_MAX);
  system_->setSendFails(out, true);
  EXPECT_FALSE(manager_->SendMessage("Mirel Editor", request)) << "driver error";
  system_->setSendFails(out, false);
  system_->unplug(out);
  EXPECT_FALSE(manager_->SendMessage("Mirel Editor", request)) << "device gone";
  // Of all the attempts one succeeded, so exactly one request may have reached the port. A send
  // that reported failure but still passed bytes on would show up here.
  EXPECT_THAT(system_->sent(out), ElementsAre(request));
}

TEST_F(ManagerTest, EachInputPortKeepsTheCallbackSetWhenItWasOpened) {
  const auto early = system_->addPort(PortDirection::input, "Early");
  const auto late = system_->addPort(PortDirection::input, "Late");
  manager_->GetMidiDevices(kIn);
  // Opened while no callback is set. The port still opens, and its blocks reach no callback until
  // it is reopened.
  ASSERT_TRUE(manager_->Connect("Early", kIn));
  EXPECT_FALSE(manager_->SetMessageCallback({})) << "an empty callback is refused";
  recordDeliveries();
  ASSERT_TRUE(manager_->Connect("Late", kIn));

  // The feed itself succeeds because the port is open; the missing "Early" entry in the deliveries
  // below shows that the later callback was not applied to it.
  ASSERT_TRUE(system_->feed(early, Bytes{0xF0, 0x01, 0xF7}));
  ASSERT_TRUE(system_->feed(late, Bytes{0xF0, 0x02, 0xF7}));
  EXPECT_THAT(deliveries(), ElementsAre(Delivery{"Late", Bytes{0xF0, 0x02, 0xF7}}));

  // Reopening picks up the callback set meanwhile.
  ASSERT_TRUE(manager_->Connect("Early", kIn));
  ASSERT_TRUE(system_->feed(early, Bytes{0xF0, 0x03, 0xF7}));
  EXPECT_THAT(deliveries(), ElementsAre(Delivery{"Late", Bytes{0xF0, 0x02, 0xF7}},
                                        Delivery{"Early", Bytes{0xF0, 0x03, 0xF7}}));
}

TEST_F(ManagerTest, BlocksOfClosedPortsAndLateDriverCallsAreDropped) {
  const auto port = system_->addPort(PortDirection::input, "Mirel Editor");
  recordDeliveries();
  manager_->GetMidiDevices(kIn);
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kIn));
  ASSERT_TRUE(manager_->Disconnect("Mirel Editor", kIn));
  EXPECT_FALSE(system_->feed(port, Bytes{0xF0, 0x01, 0xF7}));
  // A faulty driver that calls after the port closed reaches nothing...
  ASSERT_TRUE(system_->feedIgnoringClose(port, 1, Bytes{0xF0, 0x02, 0xF7}));
  // The port is closed, so the answer is std::nullopt. After the reopening below it is Bytes{}
  // instead, which shows that the stale block was not stored under the new opening either.
  EXPECT_EQ(manager_->GetReceivedData("Mirel Editor"), std::nullopt);
  // ...nor once the port is open again: the late call belongs to the old opening.
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kIn));
  // The number picks the opening the call pretends to come from: 1 is the one closed above, while
  // the port is now on its second. The handle id is the same for both, so the id alone cannot tell
  // a stale call from a current one.
  ASSERT_TRUE(system_->feedIgnoringClose(port, 1, Bytes{0xF0, 0x03, 0xF7}));
  EXPECT_EQ(manager_->GetReceivedData("Mirel Editor"), Bytes{});
  // ...nor after the manager is gone.
  manager_.reset();
  EXPECT_FALSE(system_->isOpen(port)) << "the manager closes what is still open";
  // Opening 2 was live until the manager went. The recording callback uses manager_, which is null
  // by now, so a call that got through would dereference a null pointer rather than just add a
  // delivery.
  ASSERT_TRUE(system_->feedIgnoringClose(port, 2, Bytes{0xF0, 0x04, 0xF7}));
  EXPECT_THAT(deliveries(), IsEmpty());
}

TEST_F(ManagerTest, ReceivedDataIsTheLastBlockOfAnOpenInputPort) {
  const auto port = system_->addPort(PortDirection::input, "Mirel Editor");
  recordDeliveries();
  manager_->GetMidiDevices(kIn);
  EXPECT_EQ(manager_->GetReceivedData("Mirel Editor"), std::nullopt) << "not open";
  ASSERT_TRUE(manager_->Connect("Mirel Editor", kIn));
  EXPECT_EQ(manager_->GetReceivedData("Mirel Editor"), Bytes{}) << "nothing received yet";
  ASSERT_TRUE(system_->feed(port, Bytes{0x90, 0x3C, 0x40}));
  ASSERT_TRUE(system_->feed(port, Bytes{0xF0, 0x52, 0xF7}));
  // The second block replaces the first; nothing is queued or joined. Code that needs every block
  // has to read it inside the callback, as the deliveries below show by holding both.
  EXPECT_EQ(manager_->GetReceivedData("Mirel Editor"), (Bytes{0xF0, 0x52, 0xF7}));
  EXPECT_THAT(deliveries(), ElementsAre(Delivery{"Mirel Editor", Bytes{0x90, 0x3C, 0x40}},
                                        Delivery{"Mirel Editor", Bytes{0xF0, 0x52, 0xF7}}));
}

// The device watch, on manual time.
class DeviceWatchTest : public ManagerTest {
 protected:
  // Event 1 stands for added and 2 for removed. The callbacks are set before the start because a
  // watch without both of them does not start.
  void watch() {
    manager_->SetDeviceChangeCallbacks([this] { events_.push_back(1); }, [this] { events_.push_back(2); });
    manager_->StartDeviceWatch();
  }
  std::vector<int> events_;
};

TEST_F(DeviceWatchTest, NeedsBothCallbacksAndStartsOnce) {
  system_->addPort(PortDirection::input, "Mirel Editor");
  manager_->SetDeviceChangeCallbacks([this] { events_.push_back(1); }, {});
  manager_->StartDeviceWatch();
  // Five periods pass, so a timer that had been started despite the missing callback would have
  // had time to act.
  clock_->advance(milliseconds(5000));
  EXPECT_EQ(clock_->starts, 0);
  watch();
  watch();
  // The second watch() sets the callbacks again but must not start the timer a second time.
  EXPECT_EQ(clock_->starts, 1);
  EXPECT_EQ(clock_->period, milliseconds(1000));
}

TEST_F(DeviceWatchTest, ReportsCountChangesOnTheSecond) {
  watch();
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");

  // The counts start at 0: the first tick reports the ports present as added.
  clock_->advance(milliseconds(999));
  EXPECT_THAT(events_, IsEmpty());
  clock_->advance(milliseconds(1));
  // Two ports appeared, one in each direction, yet one tick reports one event: events stand for a
  // change, not for a number of ports.
  EXPECT_THAT(events_, ElementsAre(1));
  clock_->advance(milliseconds(3000));
  EXPECT_THAT(events_, ElementsAre(1)) << "no change, no event";

  // Unplugged: both counts fall, reported within the second.
  system_->unplug(in);
  system_->unplug(out);
  clock_->advance(milliseconds(1000));
  EXPECT_THAT(events_, ElementsAre(1, 2));
}

// One row of the table: port counts before and after the change, and the events the next tick must
// give. The name also becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
struct CountChange {
  const char* name;
  int inputsBefore, outputsBefore, inputsAfter, outputsAfter;
  std::vector<int> expected;
  friend std::ostream& operator<<(std::ostream& out, const CountChange& change) { return out << change.name; }
};

class DeviceWatchChangeTest : public DeviceWatchTest, public ::testing::WithParamInterface<CountChange> {};

TEST_P(DeviceWatchChangeTest, ClassifiesTheChange) {
  const CountChange& change = GetParam();
  std::vector<fake::FakePortId> inputs, outputs;
  // Ports of one direction share a name and so a handle id. Going from one "in" to two changes the
  // count but adds no id to the listing, so the tick has to compare port counts to notice it.
  for (int i = 0; i < change.inputsBefore; ++i) inputs.push_back(system_->addPort(PortDirection::input, "in"));
  for (int i = 0; i < change.outputsBefore; ++i) outputs.push_back(system_->addPort(PortDirection::output, "out"));
  watch();
  clock_->advance(milliseconds(1000));
  // The first tick reports the starting ports as added. Clearing that event leaves the starting
  // counts as the baseline and only the change under test in the list.
  events_.clear();
  for (int i = change.inputsBefore; i < change.inputsAfter; ++i) system_->addPort(PortDirection::input, "in");
  for (int i = change.outputsBefore; i < change.outputsAfter; ++i) system_->addPort(PortDirection::output, "out");
  // Unplugs from the end of the list: going from 2 to 1 runs once with i = 1 and removes
  // inputs[1]. When the count grows or stays the same, the loop does not run.
  for (int i = change.inputsAfter; i < change.inputsBefore; ++i) system_->unplug(inputs[static_cast<size_t>(i)]);
  for (int i = change.outputsAfter; i < change.outputsBefore; ++i) system_->unplug(outputs[static_cast<size_t>(i)]);
  clock_->advance(milliseconds(1000));
  EXPECT_EQ(events_, change.expected);
}

// A rise in either direction wins: with inputs going 1 to 2 and outputs 2 to 1, the result is a
// single added event and the fall is not reported. Removed is expected when a count falls and
// neither rises.
INSTANTIATE_TEST_SUITE_P(
    Counts, DeviceWatchChangeTest,
    ::testing::Values(CountChange{"InputAdded", 1, 1, 2, 1, {1}}, CountChange{"OutputAdded", 1, 1, 1, 2, {1}},
                      CountChange{"InputRemoved", 1, 1, 0, 1, {2}}, CountChange{"BothRemoved", 2, 2, 1, 1, {2}},
                      CountChange{"InputUpOutputDown", 1, 2, 2, 1, {1}},
                      CountChange{"InputDownOutputUp", 2, 1, 1, 2, {1}}, CountChange{"NoChange", 2, 2, 2, 2, {}}),
    [](const ::testing::TestParamInfo<CountChange>& param) { return std::string(param.param.name); });

TEST_F(DeviceWatchTest, StopsWithTheManager) {
  watch();
  // The manager goes before the port is added, so the two periods that follow would report it if
  // the timer were still running.
  manager_.reset();
  system_->addPort(PortDirection::input, "Mirel Editor");
  clock_->advance(milliseconds(2000));
  EXPECT_THAT(events_, IsEmpty());
}

// The system's own news of ports coming and going: a look at once, not at the tick.
class DeviceNewsTest : public DeviceWatchTest {
 protected:
  void SetUp() override {
    // The watch starts with no ports in the system, so ports added in a test body arrive as news.
    system_->setTellsChanges(true);
    watch();
  }
};

TEST_F(DeviceNewsTest, APortThatComesOrGoesIsReportedWithoutWaitingForTheTick) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  // The news does not run the look inside addPort; it is posted and waits until runPosted runs it.
  // The return value is the number of posted looks that ran.
  EXPECT_EQ(clock_->runPosted(), 1);
  EXPECT_THAT(events_, ElementsAre(1));
  system_->unplug(in);
  clock_->runPosted();
  EXPECT_THAT(events_, ElementsAre(1, 2));
  // Tick and news share what has been reported. If the tick kept its own record, it could report
  // the same port a second time.
  clock_->advance(milliseconds(1000));
  EXPECT_THAT(events_, ElementsAre(1, 2)) << "the tick reports nothing already reported";
}

TEST_F(DeviceNewsTest, ADeviceBackUnderNewHandleIdsBeforeTheLookIsReportedGoneThenAdded) {
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  const auto out = system_->addPort(PortDirection::output, "Mirel Editor");
  clock_->runPosted();
  events_.clear();

  // Gone and back, under the ids a backend gives a port that came back.
  system_->unplug(in);
  system_->unplug(out);
  // A short path is appended to the name whole, so the port returns as "Mirel Editor+1". There is
  // one port per direction before and after, which means that comparing counts alone would miss
  // the change.
  system_->addPort(PortDirection::input, "Mirel Editor", "+1");
  system_->addPort(PortDirection::output, "Mirel Editor", "+1");
  // Two unplugs and two additions happen before the look, and they are merged into one.
  EXPECT_EQ(clock_->runPosted(), 1) << "news waiting for the platform thread is one look";
  // Removed comes before added, so a listener can drop the old ids before it takes up the new
  // ones.
  EXPECT_THAT(events_, ElementsAre(2, 1));
  clock_->advance(milliseconds(1000));
  EXPECT_THAT(events_, ElementsAre(2, 1)) << "the counts never moved";
  // The test makes no listing of its own, and Connect needs the id in the last one. The look has
  // therefore renewed the listing, which is also why the old id is refused below.
  EXPECT_TRUE(manager_->Connect("Mirel Editor+1", kIn));
  EXPECT_FALSE(manager_->Connect("Mirel Editor", kIn));
}

TEST_F(DeviceNewsTest, APortPresentAtTheStartThatGoesBeforeAnyTickIsReportedGone) {
  // SetUp has already started a watch on an empty system. A fresh manager lets the port be present
  // before its watch starts.
  manager_ = std::make_unique<MidiDeviceManager>(std::make_unique<FakeMidiBackend>(system_),
                                                 std::make_unique<ManualWatchTimer>(clock_));
  const auto in = system_->addPort(PortDirection::input, "Mirel Editor");
  watch();
  EXPECT_EQ(clock_->runPosted(), 0) << "the first look is not news";
  system_->unplug(in);
  clock_->runPosted();
  // The port was never reported as added, yet its going is. The look at the start must have noted
  // its id silently; with nothing noted, the later look would find no difference.
  EXPECT_THAT(events_, ElementsAre(2));
}

TEST_F(DeviceNewsTest, NewsThatChangesNoHandleIdIsNotReported) {
  system_->addPort(PortDirection::input, "Mirel Editor");
  clock_->runPosted();
  events_.clear();
  system_->tellChange();
  // The look does run, but it compares handle ids and finds them equal, so news by itself is no
  // event.
  EXPECT_EQ(clock_->runPosted(), 1);
  EXPECT_THAT(events_, IsEmpty());
}

TEST_F(DeviceNewsTest, NewsWaitingOrArrivingAfterTheManagerIsGoneReachesNobody) {
  system_->addPort(PortDirection::input, "Mirel Editor");
  manager_.reset();
  // The look posted by addPort was still waiting when the manager went, and it must be dropped,
  // since it would otherwise work on a destroyed manager.
  EXPECT_EQ(clock_->runPosted(), 0);
  system_->tellChange();
  EXPECT_EQ(clock_->runPosted(), 0);
  EXPECT_THAT(events_, IsEmpty());
}

// For ThreadSanitizer: news from the system's thread while the platform thread looks,
// and while the manager goes.
TEST_F(DeviceNewsTest, NewsFromAnotherThreadWhileLookingAndWhileTheManagerGoes) {
  std::atomic<bool> stop{false};
  std::thread system([&] {
    while (!stop.load()) system_->tellChange();
  });
  for (int i = 0; i < 200; ++i) {
    // The number gives each round a new handle id, so a look sees a real change while the other
    // thread floods it with news.
    const auto port = system_->addPort(PortDirection::input, "Mirel Editor " + std::to_string(i));
    clock_->runPosted();
    system_->unplug(port);
  }
  // The other thread is still sending news here, which is the point: stopping it first would leave
  // the race with the destructor untested.
  manager_.reset();
  stop = true;
  // The join must come before the test returns, because the thread uses stop by reference and
  // destroying a joinable std::thread ends the program.
  system.join();
  EXPECT_EQ(clock_->runPosted(), 0);
  // Guards against a test that passes without doing anything: the rounds above must have reported
  // at least one change.
  EXPECT_FALSE(events_.empty());
}

}  // namespace
}  // namespace midi_connection
