/*
 * Checks the words and table rows made from a restore plan and its progress, as plain values
 * without a device or a window. Small builders supply the input: one for plans, and two for how a
 * restore ended. The plan becomes rows once, and each state of progress is then laid over those
 * same rows. Progress holds only counts, so it is matched to the plan by position: the first
 * applied steps are the ones done. The order of the steps in a plan is therefore part of what the
 * expected texts and rows depend on.
 */
#include "ui/snapshot/snapshot_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

using providers::RestorePlan;
using providers::RestoreProgress;
using providers::RestoreStep;
using providers::SkippedItem;

// Goes from "1" to "2", two different texts, so a row shows at once whether it holds the old or
// the new value. The parameter change inside is the same for each item, whatever its name, because
// these tests compare texts only.
RestoreStep step(const std::string& item, bool restarts = false) {
  return RestoreStep{item, "1", "2",
                     parameter::ParameterChange(parameter::ParameterType::batteryType, parameter::CommonSettingData(2)),
                     restarts};
}

// Steps keep the order of items and do not restart anything; a test that needs a restarting step
// adds it itself. Each skipped item gets the same missing file and reason.
RestorePlan plan(std::vector<std::string> items, std::vector<std::string> skipped = {}) {
  RestorePlan p;
  for (const auto& item : items) p.steps.push_back(step(item));
  for (const auto& item : skipped) p.skipped.push_back(SkippedItem{item, "None", "Gone.wav", "not on the SD card"});
  return p;
}

// Leaves the failure text empty, which is what marks the end as a success.
RestoreProgress complete(int total) {
  RestoreProgress p;
  p.applied = total;
  p.total = total;
  p.finished = true;
  return p;
}

RestoreProgress stopped(int applied, int total, const std::string& failure) {
  // Starts from complete, so finished stays true: a stopped restore is over as well. Only the
  // failure text and the smaller applied count tell the two apart.
  RestoreProgress p = complete(total);
  p.applied = applied;
  p.failure = failure;
  return p;
}

// The progress is not derived from the plan, so its total has to be given to match the number of
// steps in the row.
struct ResultCase {
  const char* name;
  RestorePlan plan;
  RestoreProgress progress;
  std::string title;
  std::string text;
};

class RestoreResultSays : public ::testing::TestWithParam<ResultCase> {};

// The title needs only the progress. The text needs the plan too, because the names of the applied
// changes and the skipped files are found only there.
TEST_P(RestoreResultSays, WhatWasAppliedAndWhatWasNot) {
  const ResultCase& c = GetParam();
  EXPECT_EQ(restoreResultTitle(c.progress), c.title);
  EXPECT_EQ(restoreResultText(c.plan, c.progress), c.text);
}

// One change is written without a number, several with it. A stop begins with the failure and
// gives the count: 2 of 3 also names the first two steps, while 0 of 2 has no names to list and
// drops the colon. Skipped files come last, after a success as well as after a stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreResultSays,
    ::testing::Values(
        ResultCase{"One", plan({"Battery type"}), complete(1), "Restore Complete",
                   "The change was applied."},
        ResultCase{"All", plan({"Battery type", "MIDI channel", "Pad 1 level"}), complete(3),
                   "Restore Complete", "All 3 changes were applied."},
        ResultCase{"AllButASkippedFile", plan({"Battery type", "MIDI channel"}, {"Pad 2 file"}),
                   complete(2), "Restore Complete",
                   "All 2 changes were applied. Left as they are: Pad 2 file (Gone.wav: not on the SD card)."},
        ResultCase{"StoppedAtTheFirst", plan({"Battery type", "MIDI channel"}),
                   stopped(0, 2, "The device refused Battery type."), "Restore Stopped",
                   "The device refused Battery type. 0 of 2 changes applied. Nothing after it was sent."},
        ResultCase{"StoppedHalfWay", plan({"Battery type", "MIDI channel", "Pad 1 level"}, {"Pad 2 file"}),
                   stopped(2, 3, "The device did not answer the change of Pad 1 level."), "Restore Stopped",
                   "The device did not answer the change of Pad 1 level. 2 of 3 changes applied: Battery type, MIDI "
                   "channel. Nothing after it was sent. Left as they are: Pad 2 file (Gone.wav: not on the SD card)."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SnapshotModel, TheDifferencesListTheChangesThenWhatIsNotSent) {
  RestorePlan p = plan({"Battery type"}, {"Pad 2 file"});
  // Added at the end of the steps, where its note says such a change is sent. Its row still comes
  // before the skipped file, which is never sent.
  p.steps.push_back(step("Audio interface mode", true));
  EXPECT_THAT(differenceRows(p),
              ::testing::ElementsAre(DifferenceRow{"Battery type", "1", "2", ""},
                                     DifferenceRow{"Audio interface mode", "1", "2",
                                                   "sent last: the device restarts its USB audio"},
                                     DifferenceRow{"Pad 2 file", "None", "Gone.wav", "not sent: not on the SD card"}));
}

TEST(SnapshotModel, DuringARestoreTheRowsShowWhatTheDeviceHoldsNow) {
  const std::vector<DifferenceRow> before = differenceRows(plan({"Battery type", "MIDI channel", "Pad 1 level"},
                                                                {"Pad 2 file"}));
  // Reduces a row to what changes during a restore, the value held now and the note. The 3 tells
  // how many of the four rows are changes; the last belongs to the skipped file and must keep its
  // note.
  const auto shown = [&](const RestoreProgress& progress) {
    std::vector<std::string> lines;
    for (const auto& row : rowsDuringRestore(before, 3, progress)) lines.push_back(row.current + " | " + row.note);
    return lines;
  };
  // Not finished, with one step applied: row 0 already shows the new value 2, row 1 is the one on
  // its way, and row 2 waits. The unconfirmed rows keep the old value 1.
  RestoreProgress running;
  running.applied = 1;
  running.total = 3;
  EXPECT_THAT(shown(running), ::testing::ElementsAre("2 | applied", "1 | sending…", "1 | waiting",
                                                     "None | not sent: not on the SD card"));
  EXPECT_THAT(shown(complete(3)), ::testing::ElementsAre("2 | applied", "2 | applied", "2 | applied",
                                                         "None | not sent: not on the SD card"));
  // With one step applied, the failure belongs to the next row, index 1. The row after it was
  // never tried and gets a different note, and both keep the old value.
  EXPECT_THAT(shown(stopped(1, 3, "The device refused MIDI channel.")),
              ::testing::ElementsAre("2 | applied", "1 | not applied: the restore stopped here", "1 | not sent",
                                     "None | not sent: not on the SD card"));
  // A progress beyond the plan's changes leaves what is not sent as it is.
  EXPECT_THAT(shown(complete(7)), ::testing::ElementsAre("2 | applied", "2 | applied", "2 | applied",
                                                         "None | not sent: not on the SD card"));
  // The warning is recognised from the words of the note, so rewording the note in the rows means
  // changing this check with it.
  EXPECT_TRUE(isWarningNote("not applied: the restore stopped here"));
  EXPECT_FALSE(isWarningNote("applied"));
}

TEST(SnapshotModel, TheSummaryNamesTheSnapshotAndWhatApplySends) {
  providers::Snapshot s;
  s.model = midi::DeviceType::mirelMax;
  s.firmware = "1.00";
  EXPECT_EQ(differencesSummary(s, plan({"Battery type"})),
            "Snapshot of a MirelMax, firmware 1.00. 1 change will be sent to the device, each confirmed by it.");
  // Without a firmware text the whole clause goes, comma included, so no empty "firmware" is left
  // in the sentence.
  s.firmware.clear();
  // A plan without steps says that nothing can be sent instead of giving a count of 0. The skipped
  // items are counted, not named, as their rows already name them.
  EXPECT_EQ(differencesSummary(s, plan({}, {"Pad 1 file", "Pad 2 file"})),
            "Snapshot of a MirelMax. Nothing can be sent to the device. 2 differences cannot be restored.");
  EXPECT_EQ(proposedFileName(midi::DeviceType::mirel), "Mirel snapshot.json");
}

}  // namespace
}  // namespace ui
