/*
 * Runs SnapshotService against a simulated device: back up, plan, restore, then compare with what
 * the device really holds. held() reads the simulator directly, so the service is checked against
 * a second source and not against itself. The fixture's helpers turn each stream into a plain
 * result by advancing time until it answers. Besides the full round trip for both models, the
 * tests cover a refused value, a silent device, a missing file, no device and the wrong model.
 */
#include "providers/snapshot/snapshot_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/snapshot/snapshot_file.h"
#include "sim/device/settings.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using parameter::ParameterType;
using test_support::StreamProbe;

// What the simulated device holds, as a snapshot (firmware left out: the device keeps
// it in its own form).
Snapshot held(const sim::Device& d) {
  // Reads the device's own state without sending a message, so it can be called at any point of a
  // test without disturbing the traffic.
  Snapshot s;
  s.model = d.model();
  const bool isMax = d.model() == midi::DeviceType::mirelMax;
  for (const auto& setting : snapshotSettings()) {
    // These settings must stay absent, not zero, on a Mirel: the result is compared with a
    // captured snapshot as a whole.
    if (setting.mirelMaxOnly && !isMax) continue;
    s.settings[std::string(setting.key)] = d.setting(setting.type);
  }
  if (isMax) {
    for (int ch = 0; ch < 4; ++ch) s.midiClockSyncEnable.push_back(d.setting(ParameterType::midiClockSyncEnable, ch));
  }
  s.midiCcNumbers = d.midiCcNumbers();
  // Copies into the elements that a fresh Snapshot already has, whereas the AUX rows below start
  // out empty and are assigned.
  std::copy(d.efxParams().begin(), d.efxParams().end(), s.efxParams.begin());
  s.auxPrePost.assign(d.auxPrePost().begin(), d.auxPrePost().end());
  for (int pad = 0; pad < 4; ++pad) {
    auto& p = s.pads[static_cast<std::size_t>(pad)];
    p.playMode = d.setting(ParameterType::soundPadPlayMode, pad);
    p.level = d.setting(ParameterType::soundPadLevel, pad);
    const auto& note = d.midiNotes()[static_cast<std::size_t>(pad)];
    // An unmapped note leaves the optional empty, so it stays distinct from note 0.
    if (!note.notMapped) p.midiNote = note.note;
    // The device keeps an index into the pad's file list, while a snapshot keeps the name. An
    // unassigned pad keeps no file.
    if (const auto index = d.assignedIndex(pad)) p.file = d.files(pad).at(static_cast<std::size_t>(*index)).name;
  }
  return s;
}

// Another valid value of a setting of the device.
int another(ParameterType type, midi::DeviceType model, int value) {
  const auto info = sim::findSetting(type, model);
  // Steps up by one and wraps at the top: with a range of 0 to 1, 0 gives 1 and 1 gives 0. The
  // setting must exist on the model, because info is used without a check.
  return value == info->max ? info->min : value + 1;
}

// Changes every value a snapshot holds with the device's own controls, as a user at
// the device would.
void changeEverything(sim::Device& d) {
  const auto model = d.model();
  // An ActionError with content is a refusal. It is recorded as a failure but does not stop the
  // remaining changes.
  const auto ok = [](const sim::ActionError& e) { EXPECT_FALSE(e) << *e; };
  for (const auto& setting : snapshotSettings()) {
    if (setting.mirelMaxOnly && model != midi::DeviceType::mirelMax) continue;
    // Device-wide settings take no index; the clock sync and pad values below pass their channel
    // or pad in its place.
    ok(d.set(setting.type, std::nullopt, another(setting.type, model, d.setting(setting.type))));
  }
  // The model is part of the loop condition, so a Mirel runs this zero times.
  for (int ch = 0; model == midi::DeviceType::mirelMax && ch < 4; ++ch) {
    const auto type = ParameterType::midiClockSyncEnable;
    ok(d.set(type, ch, another(type, model, d.setting(type, ch))));
  }
  for (int pad = 0; pad < 4; ++pad) {
    for (const auto type : {ParameterType::soundPadPlayMode, ParameterType::soundPadLevel}) {
      ok(d.set(type, pad, another(type, model, d.setting(type, pad))));
    }
    // Gives notes 100 to 103, different for each pad, since no two pads may share a note in a
    // snapshot file.
    ok(d.setMidiNoteOnDevice(pad, 100 + pad));
  }
  // One position is unmapped and another gets a high number, so the map differs in both ways.
  ok(d.setMidiCcNumberOnDevice(0, 0));
  ok(d.setMidiCcNumberOnDevice(1, 119));
  for (int position = 0; position < 10; ++position) {
    const auto range = sim::efxParamRange(position);
    const int value = d.efxParams()[static_cast<std::size_t>(position)];
    // Uses the range of each position, because the effect values do not share one: some stay small
    // while delay time goes past 1000.
    ok(d.setEfxParamOnDevice(position, value == range.max ? range.min : value + 1));
  }
  for (int bus = 0; bus < 3; ++bus) {
    for (int ch = 0; ch < model.channelCount(); ++ch) {
      ok(d.setAuxPrePostOnDevice(bus, ch, 1 - d.auxPrePost()[static_cast<std::size_t>(bus)][static_cast<std::size_t>(ch)]));
    }
  }
  // One pad switches to another file and one loses its file, so the restore has to assign over a
  // file and onto an empty pad.
  ok(d.assignFileOnDevice(0, 2));
  ok(d.assignFileOnDevice(1, std::nullopt));
}

class SnapshotServiceTest : public test_support::ConnectedFixture {
 protected:
  // Must be called before the helpers below, which go through the service pointer set here. The
  // session it returns gives access to the device and its faults.
  sim::Session& start(midi::DeviceType model = midi::DeviceType::mirel) {
    // The mirrors a restore must bring up to date, made before the first dump as at start-up.
    auto& session = connect<SnapshotService, MidiCCMappingService, RecorderModeService>(test_support::ofModel(model));
    service = &rig.get<SnapshotService>();
    return session;
  }

  // Runs a request on the loop until it answers.
  template <class T>
  T await(const core::Stream<T>& stream) {
    StreamProbe<T> probe;
    const auto listening = probe.listen(stream);
    // Time only moves through advance(), so the wait is a loop of steps of 10 that ends at the
    // first answer or after 30,000.
    for (int waited = 0; waited < 30'000 && probe.values.empty(); waited += 10) advance(10);
    EXPECT_EQ(probe.values.size(), 1u);
    // Without an answer the failure is already recorded, and an empty T lets the caller go on
    // without reading a missing element.
    return probe.values.empty() ? T{} : probe.values.front();
  }

  // A failed capture is recorded and gives an empty snapshot, so the message appears in the test
  // that asked for it.
  Snapshot backup() {
    const CaptureResult r = await(service->capture());
    EXPECT_TRUE(r.snapshot) << r.error.value_or("");
    return r.snapshot.value_or(Snapshot{});
  }

  RestorePlan differences(const Snapshot& stored) {
    const RestorePlanResult r = await(service->plan(stored));
    EXPECT_TRUE(r.plan) << r.error.value_or("");
    return r.plan.value_or(RestorePlan{});
  }

  // The whole run: every progress value, the last one finished.
  std::vector<RestoreProgress> runRestore(const RestorePlan& plan) {
    StreamProbe<RestoreProgress> probe;
    const auto listening = probe.listen(service->restore(plan));
    // Waits for the stream to complete and not for its first value, because a restore reports
    // progress after each step.
    for (int waited = 0; waited < 60'000 && probe.done == 0; waited += 10) advance(10);
    EXPECT_EQ(probe.done, 1);
    // A restore that fails must say so in its last progress value; the stream itself never ends in
    // an error.
    EXPECT_TRUE(probe.errors.empty());
    return probe.values;
  }

  void waitUntilInitialized() {
    for (int waited = 0; waited < 30'000 && !init->isInitialized().value(); waited += 100) advance(100);
    // ASSERT leaves only this helper, so the calling test goes on after a failure here.
    ASSERT_TRUE(init->isInitialized().value());
    advance(100);
  }

  SnapshotService* service = nullptr;
};

// Joins the fixture with a model as parameter, so the same round trip runs once for each model.
class SnapshotRoundTrip : public SnapshotServiceTest, public ::testing::WithParamInterface<midi::DeviceType> {};

TEST_P(SnapshotRoundTrip, BackupChangeEverythingOnTheDeviceRestoreAndEveryFieldIsBack) {
  auto& session = start(GetParam());
  sim::Device& device = session.device();
  const Snapshot saved = backup();
  // Reads the device anew at each call and fills in the firmware that held() leaves out, so that
  // whole snapshots can be compared with ==.
  const auto holds = [&] {
    Snapshot s = held(device);
    s.firmware = saved.firmware;
    return s;
  };
  ASSERT_EQ(saved, holds()) << "the backup is not what the device holds";
  EXPECT_EQ(saved.firmware, GetParam() == midi::DeviceType::mirel ? "1.11" : "1.00");
  // changeEverything alters the files of pads 0 and 1, so without files there the file steps would
  // go untested.
  ASSERT_TRUE(saved.pads[0].file && saved.pads[1].file) << "the card's files were not assigned";

  // Through the file, as the user keeps it.
  const SnapshotReadResult file = snapshotFromJson(snapshotToJson(saved));
  ASSERT_TRUE(file.snapshot);

  changeEverything(device);
  const bool restarts = GetParam() == midi::DeviceType::mirelMax;  // its audio interface mode changed
  // Its USB audio interface restarts (gone for 2 s) and the editor connects again.
  advance(restarts ? 3000 : 100);
  waitUntilInitialized();
  const Snapshot changed = held(device);
  // Guards the test itself: a setting that was not really changed would look restored even if the
  // plan left it out.
  for (const auto& [key, value] : saved.settings) EXPECT_NE(changed.settings.at(key), value) << key;
  for (std::size_t pad = 0; pad < 4; ++pad) {
    EXPECT_NE(changed.pads[pad].playMode, saved.pads[pad].playMode);
    EXPECT_NE(changed.pads[pad].level, saved.pads[pad].level);
    EXPECT_NE(changed.pads[pad].midiNote, saved.pads[pad].midiNote);
  }
  EXPECT_NE(changed.midiCcNumbers, saved.midiCcNumbers);

  // Planned from the snapshot that went through JSON, so a value lost in the file would show up on
  // the device.
  const RestorePlan plan = differences(*file.snapshot);
  EXPECT_TRUE(plan.skipped.empty());
  // Drops the messages of the backup and the planning, so the count below covers the restore
  // alone.
  rig.midi.clearTraffic();
  const std::vector<RestoreProgress> progress = runRestore(plan);
  ASSERT_FALSE(progress.empty());
  const int total = static_cast<int>(plan.steps.size());
  EXPECT_EQ(progress.back(), (RestoreProgress{total, total, true, std::nullopt}));
  // The value at index i reports i + 1 applied steps, which shows that progress comes one step at
  // a time and in order.
  for (int i = 0; i < total; ++i) EXPECT_EQ(progress[static_cast<std::size_t>(i)].applied, i + 1);
  // Only what differed was sent: one parameter change per step (besides the keep-alive
  // and, after a restart, the device clock).
  std::size_t changes = 0;
  // The first prefix selects parameter changes, and the other two leave out the messages named
  // above. File assignments are counted as well, so the sum must equal the number of steps.
  for (const auto& sent : rig.midi.sentHex()) {
    if (sent.rfind("F0 52 00 00 31 ", 0) == 0 && sent.rfind("F0 52 00 00 31 0B", 0) != 0 &&
        sent.rfind("F0 52 00 00 31 00 ", 0) != 0)
      ++changes;
  }
  EXPECT_EQ(changes, static_cast<std::size_t>(total));

  // Restoring the audio interface mode restarts the interface once more, so the same wait is
  // needed as after the change.
  advance(restarts ? 3000 : 100);
  waitUntilInitialized();
  EXPECT_EQ(holds(), saved) << "the device does not hold the snapshot again";
  // The editor's mirrors show it too, and nothing is left to restore.
  EXPECT_TRUE(differences(saved).empty());
  EXPECT_EQ(rig.get<MidiCCMappingService>().data().value(), saved.midiCcNumbers);
  EXPECT_EQ(rig.get<RecorderModeService>().recorderMode().value(), saved.settings.at("recorderMode"));
}

INSTANTIATE_TEST_SUITE_P(Models, SnapshotRoundTrip, ::testing::Values(midi::DeviceType::mirel, midi::DeviceType::mirelMax),
                         [](const auto& row) { return std::string(modelName(row.param)); });

TEST_F(SnapshotServiceTest, TheFirstRefusalStopsTheRestoreAndSaysWhatWasApplied) {
  auto& session = start();
  Snapshot stored = backup();
  stored.settings["batteryType"] = another(ParameterType::batteryType, midi::DeviceType::mirel, stored.settings["batteryType"]);
  stored.settings["autoPowerOff"] = 9;  // the device takes 0 or 1
  // Its step comes after the refused one in the plan, which makes it the witness that nothing more
  // is sent.
  stored.pads[2].level = 3;
  const RestorePlan plan = differences(stored);
  ASSERT_EQ(plan.steps.size(), 3u);

  const auto progress = runRestore(plan);
  // One of three steps was applied: the battery type went through, the second was refused, and the
  // run still counts as finished.
  EXPECT_EQ(progress.back(), (RestoreProgress{1, 3, true, "The device refused Auto power off."}));
  const auto& device = session.device();
  EXPECT_EQ(device.setting(ParameterType::batteryType), stored.settings["batteryType"]);
  // Holds as long as the pad's level was not 3 before; the plan of three steps confirms that it
  // differed.
  EXPECT_NE(device.setting(ParameterType::soundPadLevel, 2), 3) << "a step after the refusal was sent";
  // The settings are read back, so the editor shows what the device holds.
  EXPECT_EQ(rig.get<ParameterService>().value(ParameterType::batteryType), stored.settings["batteryType"]);
}

TEST_F(SnapshotServiceTest, ADeviceThatStopsAnsweringEndsTheRestoreWithTheReason) {
  auto& session = start();
  Snapshot stored = backup();
  stored.pads[0].level = 1;
  stored.pads[1].level = 2;
  const RestorePlan plan = differences(stored);
  ASSERT_EQ(plan.steps.size(), 2u);
  // Silence starts only after the plan is complete, so the failure falls in the restore and not in
  // the reading before it.
  session.responder().faults().silent = true;
  const auto progress = runRestore(plan);
  // Unanswered, the keep-alive may restart the connection before the request gives up.
  EXPECT_THAT(progress.back().failure,
              ::testing::Optional(::testing::AnyOf("The device did not answer the change of Pad 1 level.",
                                                   "The connection to the device ended while sending Pad 1 level.")));
  // No answer means not applied, even though the message was sent.
  EXPECT_EQ(progress.back().applied, 0);
  EXPECT_TRUE(progress.back().finished);
  const auto lines = log.lines();
  // Reading back the settings fails too on a silent device. That second failure goes to the log
  // and does not replace the reason in the progress value.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Reading the settings after a restore failed: ", 0) == 0;
  }));
}

TEST_F(SnapshotServiceTest, AFileMissingOnTheCardIsListedAndTheRestRestored) {
  auto& session = start();
  Snapshot stored = backup();
  stored.pads[0].file = "Gone.wav";
  stored.pads[3].level = 7;
  const RestorePlan plan = differences(stored);
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].item, "Pad 1 file");
  EXPECT_EQ(plan.skipped[0].reason, "not on the SD card");
  // The total is 1 because skipped items are not steps, so a restore can be complete with a file
  // left out.
  EXPECT_EQ(runRestore(plan).back(), (RestoreProgress{1, 1, true, std::nullopt}));
  EXPECT_EQ(session.device().setting(ParameterType::soundPadLevel, 3), 7);
}

TEST_F(SnapshotServiceTest, WithoutADeviceThereIsNothingToSaveOrCompare) {
  // start() is not called here, so the fixture's pointer is still null and the service is fetched
  // directly.
  auto& snapshots = rig.get<SnapshotService>();
  EXPECT_EQ(await(snapshots.capture()).error, "No device is connected.");
  EXPECT_EQ(await(snapshots.plan(Snapshot{})).error, "No device is connected.");
}

TEST_F(SnapshotServiceTest, ASnapshotOfTheOtherModelIsRefusedAsAWhole) {
  start(midi::DeviceType::mirelMax);
  Snapshot mirels;
  // Only the model is set. The plan must be refused for it before the empty fields are reported as
  // differences.
  mirels.model = midi::DeviceType::mirel;
  const RestorePlanResult r = await(service->plan(mirels));
  EXPECT_FALSE(r.plan);
  EXPECT_EQ(r.error, "This snapshot is of a Mirel, but the connected device is a MirelMax. Nothing was changed.");
}

}  // namespace
}  // namespace providers
