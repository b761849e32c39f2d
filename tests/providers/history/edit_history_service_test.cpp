/*
 * Drives the edit history service against a simulated device and checks both ends: what the device
 * holds, and which step names the history offers for undo and redo. A test connects, makes edits
 * through the service, advances the test's clock so that messages travel, then reads the device
 * back. Pauses carry meaning: 1500 ms between two edits keeps them separate steps, while 50 ms
 * just lets a change arrive. Tables of cases feed three parameterized fixtures, for kinds of edit,
 * for replacing the settings as a whole and for a device that leaves and returns. The remaining
 * tests cover refusals, drags, the MIDI CC dialog and the told messages.
 */
#include "providers/history/edit_history_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/launch.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/setting_table.h"
#include "support/graph/connected_service_test.h"
#include "support/loop/stream_recorder.h"

namespace providers {
namespace {

using parameter::ChannelSetting;
using parameter::CommonSetting;
using parameter::ParameterType;

class EditHistoryServiceTest : public test_support::ConnectedServiceTest<EditHistoryService> {
 protected:
  // The session's device. After a swap of devices the tests address the new one by its index in
  // the fake connection instead.
  sim::Device& device() { return session->device(); }
  // Asserts that a step was there to undo, so a test that expects none calls the service directly.
  // The failed assertion leaves just this helper, not the calling test. The 50 ms let the sent
  // value reach the device before the test reads it.
  void undo() {
    ASSERT_TRUE(service->undo());
    advance(50);
  }
  void redo() {
    ASSERT_TRUE(service->redo());
    advance(50);
  }
  // Waits until the device is initialized again.
  void waitForInitialization() {
    // Looks before it waits, so it returns almost at once if the old connection still counts as
    // initialized. Callers therefore let time pass after an unplug before they call it. Gives up
    // after 10 seconds of test time.
    for (int waited = 0; waited < 10'000 && !initialization->isInitialized().value(); waited += 100) advance(100);
    ASSERT_TRUE(initialization->isInitialized().value());
    advance(100);
  }
};

using ServiceRig = test_support::ServiceRig;

// One kind of edit: how the screen makes it, where the device keeps it, how the
// device's own controls change it, and two values to set one after the other.
struct EditKind {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* shown;  // the step's name
  // Takes the rig as well because the MIDI CC row works on the mapping service directly; the other
  // rows ignore it.
  std::function<void(EditHistoryService&, ServiceRig&, int)> edit;
  std::function<int(const sim::Device&)> read;
  std::function<void(sim::Device&, int)> changeOnDevice;
  // Must differ from what the device starts with, which the undo test asserts; otherwise the first
  // edit would change nothing.
  int first;
  // Must differ from `first`, but may equal the starting value, which a setting with just two
  // values cannot avoid.
  int second;
};

// Indexes count from 0 while the names shown count from 1: channel 1 is "Pad 2 level", and bus 0
// with channel 2 is "AUX1 channel 3".
const EditKind kKinds[] = {
    {"CommonSetting", "Battery type",
     [](EditHistoryService& h, ServiceRig&, int v) { h.updateCommonSetting(CommonSetting::batteryType, v); },
     [](const sim::Device& d) { return d.setting(ParameterType::batteryType); },
     [](sim::Device& d, int v) { d.set(ParameterType::batteryType, std::nullopt, v); }, 1, 2},
    {"PadLevel", "Pad 2 level",
     [](EditHistoryService& h, ServiceRig&, int v) { h.updateChannelSetting(ChannelSetting::soundPadLevel, 1, v); },
     [](const sim::Device& d) { return d.setting(ParameterType::soundPadLevel, 1); },
     [](sim::Device& d, int v) { d.set(ParameterType::soundPadLevel, 1, v); }, 10, 20},
    {"RecorderMode", "Recorder mode",
     [](EditHistoryService& h, ServiceRig&, int v) { core::launch(h.sendRecorderMode(v)); },
     [](const sim::Device& d) { return d.setting(ParameterType::recorderMode); },
     [](sim::Device& d, int v) { d.set(ParameterType::recorderMode, std::nullopt, v); }, 1, 0},
    {"EffectParameter", "Room tone",
     [](EditHistoryService& h, ServiceRig&, int v) { h.updateEfxParam(3, v); },
     [](const sim::Device& d) { return d.efxParams()[3]; },
     [](sim::Device& d, int v) { d.setEfxParamOnDevice(3, v); }, 10, 20},
    {"AuxSendPoint", "AUX1 channel 3",
     [](EditHistoryService& h, ServiceRig&, int v) { h.updateAuxSendPoint(0, 2, *AuxPrePostState::from(v)); },
     [](const sim::Device& d) { return d.auxPrePost()[0][2]; },
     [](sim::Device& d, int v) { d.setAuxPrePostOnDevice(0, 2, v, sim::Report::parameterChange); }, 1, 0},
    {"PadMidiNote", "Pad 2 MIDI note",
     [](EditHistoryService& h, ServiceRig&, int v) { h.updatePadMidiNote(1, v); },
     [](const sim::Device& d) { return d.midiNotes()[1].notMapped ? -1 : d.midiNotes()[1].note; },
     [](sim::Device& d, int v) { d.setMidiNoteOnDevice(1, v); }, 100, 101},
    // The dialog: a pick, then OK.
    {"MidiCcMap", "MIDI CC map",
     [](EditHistoryService& h, ServiceRig& rig, int v) {
       auto& map = rig.get<MidiCCMappingService>();
       // A copy taken before the pick: the history is handed this as the state to go back to, and
       // after `update` the service's data would already hold the new number.
       const std::vector<int> opened = map.data().value();
       map.storeTemporarily();
       map.update(v, 5);
       h.recordMidiCcMap(opened);
     },
     [](const sim::Device& d) { return d.midiCcNumbers()[5]; },
     [](sim::Device& d, int v) { d.setMidiCcNumberOnDevice(5, v); }, 120, 121},
};

// GoogleTest finds this overload through the type's namespace and prints the name in a failure
// message; without it the struct would appear as raw bytes.
void PrintTo(const EditKind& kind, std::ostream* out) { *out << kind.name; }

class EditKinds : public EditHistoryServiceTest, public ::testing::WithParamInterface<EditKind> {};

// Walks the whole history and back. For the pad level row the device goes 10, 20, then by undo 10
// and the initial level, then by redo 10 and 20.
TEST_P(EditKinds, UndoSendsTheValueBeforeAndRedoTheValueAfter) {
  connect();
  const EditKind& kind = GetParam();
  const int initial = kind.read(device());
  ASSERT_NE(initial, kind.first);
  kind.edit(*service, rig, kind.first);
  // Long enough to end the first step. If the two edits merged, as in a dial drag, one undo would
  // jump straight to the initial value.
  advance(1500);
  kind.edit(*service, rig, kind.second);
  advance(50);
  ASSERT_EQ(kind.read(device()), kind.second);
  EXPECT_EQ(service->view().value().undo, kind.shown);

  undo();
  EXPECT_EQ(kind.read(device()), kind.first);
  undo();
  EXPECT_EQ(kind.read(device()), initial);
  EXPECT_FALSE(service->undo());
  // Both steps now wait on the redo side, and the one that comes next gives its name.
  EXPECT_EQ(service->view().value(), (EditHistoryView{std::nullopt, kind.shown}));

  redo();
  EXPECT_EQ(kind.read(device()), kind.first);
  redo();
  EXPECT_EQ(kind.read(device()), kind.second);
  EXPECT_FALSE(service->redo());
}

// An older MIDI channel step lies beneath the steps of the tested setting, to show that dropping
// those leaves other settings' steps usable.
TEST_P(EditKinds, AChangeOnTheDeviceDropsThatSettingsStepsOnly) {
  connect();
  const EditKind& kind = GetParam();
  const int channelBefore = device().setting(ParameterType::midiChannel);
  service->updateCommonSetting(CommonSetting::midiChannel, 5);
  advance(1500);
  kind.edit(*service, rig, kind.first);
  advance(1500);
  kind.edit(*service, rig, kind.second);
  advance(50);
  undo();  // one step of the setting waits on the redo side

  // The device holds `first` after the undo, so `second` is a real change. It has to remove a step
  // on each side: the edit to `first` from undo and the edit to `second` from redo.
  kind.changeOnDevice(device(), kind.second);
  advance(50);
  EXPECT_EQ(service->view().value(), (EditHistoryView{"MIDI channel", std::nullopt}));
  undo();
  EXPECT_EQ(device().setting(ParameterType::midiChannel), channelBefore);
  EXPECT_EQ(kind.read(device()), kind.second);  // the device's own choice stays
  EXPECT_FALSE(service->undo());
}

// Names the cases by kind, such as Table/EditKinds.(test name)/PadLevel, instead of by their
// position in the table.
INSTANTIATE_TEST_SUITE_P(Table, EditKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& c) { return std::string(c.param.name); });

// Every setting of one value that the setting table marks undoable is undone by name,
// and a change of it on the device drops its step: the history has no case of its own
// for any of them.
TEST_F(EditHistoryServiceTest, EveryUndoableSettingOfTheTableIsUndoneAndTheDeviceWins) {
  connect(model(midi::DeviceType::mirelMax));
  // Counted so that the test cannot pass by skipping rows: a row that gains or loses its undoable
  // mark makes the final comparison fail.
  std::size_t checked = 0;
  for (const parameter::SettingDefinition& row : parameter::settingTable()) {
    // Empty for a row that is no common setting, such as one with a value per pad; those are
    // passed over.
    const auto setting = CommonSetting::from(row.type.code());
    if (!row.undoable || !setting) continue;
    SCOPED_TRACE(row.label);
    ++checked;
    const int initial = device().setting(row.type);
    // Picks an end of the range that the device is not at: with a range of 0 to 2, a device at 2
    // gets 0, and one at 0 or 1 gets 2.
    const int other = initial == row.max ? row.min : row.max;
    service->updateCommonSetting(*setting, other);
    advance(1500);
    ASSERT_EQ(device().setting(row.type), other);
    EXPECT_EQ(service->view().value().undo, parameter::settingLabel(row));
    undo();
    EXPECT_EQ(device().setting(row.type), initial);
    redo();
    EXPECT_EQ(device().setting(row.type), other);

    // Also empties the history before the next row, so that each row can compare the whole view.
    device().set(row.type, std::nullopt, initial);
    advance(50);
    EXPECT_EQ(service->view().value(), EditHistoryView{});
  }
  EXPECT_EQ(checked, 9u);  // every one-byte setting but the audio interface mode and the SD card tests
}

TEST_F(EditHistoryServiceTest, TheDeviceReportingTheValueTheEditorSentKeepsTheStep) {
  connect();
  service->updateCommonSetting(CommonSetting::batteryType, 2);
  advance(50);
  // The same value comes back by two routes, as a single parameter change and within the global
  // dump. Neither may pass for a choice made on the device, or edits would lose their step as soon
  // as the device confirmed them.
  fromDevice(parameter::buildParameterChange(parameter::ParameterChange::commonSetting(CommonSetting::batteryType, 2)));
  core::launch(rig.get<ParameterService>().fetchGlobalSettingDump());
  advance(100);
  EXPECT_EQ(service->view().value().undo, "Battery type");
}

TEST_F(EditHistoryServiceTest, AnUndoTheDeviceRefusesIsToldAndDropsThatSettingsSteps) {
  connect();
  std::vector<std::string> told;
  // `told` is declared before the subscription and so is destroyed after it; the listener writes
  // into it by reference.
  const core::Subscription messages =
      service->onMessage().listen([&](const std::string& m) { told.push_back(m); }, [](const core::Error&) {});
  core::launch(service->sendRecorderMode(1));
  advance(50);
  ASSERT_EQ(device().setting(ParameterType::recorderMode), 1);
  device().startRecording();  // the device refuses a mode change while it records
  advance(50);
  // The undo itself succeeds, since there is a step to send back. The refusal arrives later, which
  // is why "Undone" is told first and the refusal second.
  undo();
  EXPECT_EQ(device().setting(ParameterType::recorderMode), 1);
  EXPECT_EQ(told, (std::vector<std::string>{"Undone: Recorder mode", "The device refused to change Recorder mode."}));
  // The redo side is empty as well: the refused step must not be offered again from there.
  EXPECT_EQ(service->view().value(), EditHistoryView{});
}

TEST_F(EditHistoryServiceTest, ADialDragIsOneStep) {
  connect();
  const int initial = device().efxParams()[0];
  // Thirty edits, 16 ms apart, take 480 ms in all, with no pause long enough to start a new step.
  // The single step must remember the value from before the first of them.
  for (int v = 1; v <= 30; ++v) {
    service->updateEfxParam(0, v);
    advance(16);
  }
  advance(50);
  undo();
  EXPECT_EQ(device().efxParams()[0], initial);
  EXPECT_FALSE(service->undo());
}

TEST_F(EditHistoryServiceTest, TheMidiCcDialogIsOneStepAndCancelNone) {
  connect();
  auto& map = rig.get<MidiCCMappingService>();
  const std::vector<int> initial = device().midiCcNumbers();
  // Cancel: the picks go back, nothing to undo.
  map.storeTemporarily();
  map.update(120, 1);
  map.update(121, 2);
  // Puts back the numbers kept by `storeTemporarily`. The history hears nothing of the dialog
  // unless `recordMidiCcMap` is called, so the picks leave no step.
  map.reset();
  advance(50);
  EXPECT_EQ(service->view().value().undo, std::nullopt);
  // OK after three picks: one step.
  std::vector<int> opened = map.data().value();
  map.storeTemporarily();
  map.update(120, 1);
  map.update(121, 2);
  map.update(0, 3);
  service->recordMidiCcMap(opened);
  advance(50);
  // Makes sure that the picks reached the device; otherwise the comparison after the undo would
  // hold without any undo.
  ASSERT_NE(device().midiCcNumbers(), initial);
  undo();
  EXPECT_EQ(device().midiCcNumbers(), initial);
  EXPECT_FALSE(service->undo());
}

TEST_F(EditHistoryServiceTest, NothingIsUndoneWhileTheDeviceIsAway) {
  connect();
  service->updateCommonSetting(CommonSetting::batteryType, 1);
  advance(50);
  rig.midi.unplug();
  advance(3000);
  // The step is hidden, not lost: the view is empty while the device is away, and the same step
  // shows again once it is back.
  EXPECT_EQ(service->view().value(), EditHistoryView{});
  EXPECT_FALSE(service->undo());
  rig.midi.replug();
  waitForInitialization();
  EXPECT_EQ(service->view().value().undo, "Battery type");
}

// How the device's settings get replaced as a whole, after which no step holds.
class SettingsReplaced;
struct ReplacedCase {
  const char* name;
  // Gets the fixture itself, because a replacement has to advance the test's clock while it waits
  // for the services to answer. That is why the class is declared ahead of this struct.
  std::function<void(SettingsReplaced&)> replace;
};

void PrintTo(const ReplacedCase& c, std::ostream* out) { *out << c.name; }

// The helpers are public because the lambdas in the case table, which are not members, call them.
class SettingsReplaced : public EditHistoryServiceTest, public ::testing::WithParamInterface<ReplacedCase> {
 public:
  template <class T>
  T await(const core::Stream<T>& stream) {
    test_support::StreamProbe<T> probe;
    const auto listening = probe.listen(stream);
    for (int waited = 0; waited < 30'000 && probe.values.empty(); waited += 10) advance(10);
    // EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    // With no value the function returns a default one, as `front()` on an empty vector is
    // undefined.
    EXPECT_EQ(probe.values.size(), 1u);
    return probe.values.empty() ? T{} : probe.values.front();
  }
  // Runs a whole restore of `plan`.
  void restore(SnapshotService& snapshots, const RestorePlan& plan) {
    test_support::StreamProbe<RestoreProgress> probe;
    const auto listening = probe.listen(snapshots.restore(plan));
    // Waits for the end of the stream, not for its first value as `await` does: a restore reports
    // progress several times before it is done.
    for (int waited = 0; waited < 30'000 && probe.done == 0; waited += 10) advance(10);
    ASSERT_EQ(probe.done, 1);
  }
  ServiceRig& services() { return rig; }
};

TEST_P(SettingsReplaced, ClearsEveryStepAndWhatTheLastUndoTold) {
  connect();
  std::vector<std::string> told;
  const core::Subscription messages =
      service->onMessage().listen([&](const std::string& m) { told.push_back(m); }, [](const core::Error&) {});
  // A step whose value the reset or restore leaves as it is, and one it changes.
  auto& map = rig.get<MidiCCMappingService>();
  const std::vector<int> opened = map.data().value();
  map.storeTemporarily();
  // Sets the map to the factory defaults, so a factory reset does not alter it. A history that
  // dropped steps only when a value differs would keep this one.
  core::launch(map.update(device().midiCcDefaults()));
  service->recordMidiCcMap(opened);
  advance(1500);
  service->updateCommonSetting(CommonSetting::batteryType, 2);
  advance(1500);
  service->updateCommonSetting(CommonSetting::midiChannel, 5);
  advance(50);
  undo();
  ASSERT_EQ(told, std::vector<std::string>{"Undone: MIDI channel"});
  // The MIDI CC step lies beneath "Battery type", so both sides of the history hold something for
  // the replacement to clear.
  ASSERT_EQ(service->view().value(), (EditHistoryView{"Battery type", "MIDI channel"}));

  GetParam().replace(*this);
  advance(100);
  EXPECT_EQ(service->view().value(), EditHistoryView{}) << "no step of before holds";
  EXPECT_FALSE(service->undo());
  EXPECT_FALSE(service->redo());
  EXPECT_EQ(told, (std::vector<std::string>{"Undone: MIDI channel", ""})) << "the line beside Undo is emptied";
  EXPECT_EQ(device().midiCcNumbers(), device().midiCcDefaults()) << "nothing was rolled back";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReplaced,
    ::testing::Values(
        ReplacedCase{"FactoryReset",
                     [](SettingsReplaced& test) {
                       auto& reset = test.services().get<FactoryResetService>();
                       // The reset has to be asked for before it can be confirmed. A failed
                       // assertion leaves just this lambda; the checks in the test body still run.
                       ASSERT_TRUE(test.await(reset.tryReset()));
                       ASSERT_TRUE(test.await(reset.confirmReset(3, true)));
                     }},
        ReplacedCase{"Restore",
                     [](SettingsReplaced& test) {
                       auto& snapshots = test.services().get<SnapshotService>();
                       Snapshot stored = *test.await(snapshots.capture()).snapshot;
                       // The capture holds the battery type 2 that the test has just set. Storing
                       // 0 instead gives the plan something to send; without a difference there
                       // would be nothing to restore.
                       stored.settings["batteryType"] = 0;
                       const RestorePlan plan = *test.await(snapshots.plan(stored)).plan;
                       ASSERT_FALSE(plan.steps.empty());
                       test.restore(snapshots, plan);
                     }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(EditHistoryServiceTest, WhatAnUndoToldHoldsUntilTheNextEditOrInitialization) {
  connect();
  std::vector<std::string> told;
  const core::Subscription messages =
      service->onMessage().listen([&](const std::string& m) { told.push_back(m); }, [](const core::Error&) {});
  service->updateCommonSetting(CommonSetting::batteryType, 2);
  advance(1500);
  undo();
  service->updateCommonSetting(CommonSetting::midiChannel, 5);
  advance(1500);
  // Comparing the whole list checks the order too, and that no message is told twice.
  EXPECT_EQ(told, (std::vector<std::string>{"Undone: Battery type", ""})) << "emptied by the next edit";
  undo();
  rig.midi.unplug();
  advance(3000);
  rig.midi.replug();
  waitForInitialization();
  EXPECT_EQ(told, (std::vector<std::string>{"Undone: Battery type", "", "Undone: MIDI channel", ""}))
      << "emptied by the reconnection";
}

// Which device comes back after the first one left.
struct ReconnectCase {
  const char* name;
  // Returns the index of the device now plugged in.
  std::function<std::size_t(test_support::FakeMidiConnection&)> reconnect;
  // Whether the steps must survive, which holds only for the row where the same unit returns.
  bool keeps;
};

void PrintTo(const ReconnectCase& c, std::ostream* out) { *out << c.name; }

class Reconnect : public EditHistoryServiceTest, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(Reconnect, TheSameDeviceKeepsTheStepsAnotherClearsThem) {
  connect();
  service->updateCommonSetting(CommonSetting::batteryType, 1);
  advance(1500);
  service->updateChannelSetting(ChannelSetting::soundPadLevel, 0, 30);
  advance(50);
  // Counts ended connections. Without it, the case that keeps its steps would also pass if the
  // editor never noticed the device leave.
  int ended = 0;
  const core::Subscription events = initialization->onEvent().listen(
      [&](DeviceInitializationEvent e) { ended += e == DeviceInitializationEvent::deinitialized ? 1 : 0; },
      [](const core::Error&) {});
  const std::size_t now = GetParam().reconnect(rig.midi);
  // Lets the first connection end and the next one begin; waiting for the initialization straight
  // away could be satisfied by the old connection.
  advance(5000);
  waitForInitialization();
  ASSERT_EQ(ended, 1);  // the first connection ended, another was initialized
  const EditHistoryView view = service->view().value();
  if (GetParam().keeps) {
    EXPECT_EQ(view.undo, "Pad 1 level");
    undo();
    // Read by index, as the device now plugged in need not be the first. 49 is the level the pad
    // had before the edit set it to 30.
    EXPECT_EQ(rig.midi.device(now).device().setting(ParameterType::soundPadLevel, 0), 49);
  } else {
    EXPECT_EQ(view, EditHistoryView{});
  }
}

// Another device on the same port names takes the first one's place; with
// `sameSettings`, it holds what the editor sent to the first one.
std::size_t swap(test_support::FakeMidiConnection& midi, test_support::FakeDeviceOptions options,
                 bool sameSettings = true) {
  sim::Device& other = midi.addDevice(std::move(options)).device();
  if (sameSettings) {
    // These are the two values the test sent to the first device. With them equal, the steps can
    // be cleared only because the firmware or the model differs.
    other.changeSetting(ParameterType::batteryType, std::nullopt, 1);
    other.changeSetting(ParameterType::soundPadLevel, 0, 30);
  }
  // The fixture's own device has index 0 and the one added above has index 1, which is what the
  // caller gets back.
  midi.unplug(0);
  return 1;
}

sim::DeviceConfig firmware(std::string text) {
  // Everything but the firmware text keeps its default, so that is the one difference from a
  // default device.
  sim::DeviceConfig config;
  config.firmware = std::move(text);
  return config;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reconnect,
    ::testing::Values(
        ReconnectCase{"SameUnitPluggedInAgain",
                      [](test_support::FakeMidiConnection& midi) {
                        // No test time passes between the two calls, yet the test expects exactly
                        // one ended connection and a fresh initialization.
                        midi.unplug();
                        midi.replug();
                        return std::size_t{0};
                      },
                      true},
        ReconnectCase{"OtherFirmware",
                      [](test_support::FakeMidiConnection& midi) {
                        return swap(midi, {.config = firmware("0112")});
                      },
                      false},
        ReconnectCase{"OtherModel",
                      [](test_support::FakeMidiConnection& midi) {
                        return swap(midi, test_support::ofModel(midi::DeviceType::mirelMax));
                      },
                      false},
        // Same model and firmware, factory settings: each setting's dump differs from
        // what the editor sent.
        ReconnectCase{"OtherUnitWithOtherSettings",
                      [](test_support::FakeMidiConnection& midi) {
                        return swap(midi, {}, false);
                      },
                      false}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace providers
