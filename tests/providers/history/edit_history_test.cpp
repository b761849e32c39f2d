/*
 * Checks the rules of EditHistory alone, without a service or a device. Edits are recorded with
 * times given by hand, and the result is read by undoing until nothing is left. The cases cover
 * which edits join into one step, when redo is cleared, how many steps are kept and what dropping
 * a setting removes.
 */
#include "providers/history/edit_history.h"

#include <gtest/gtest.h>

namespace providers {
namespace {

using namespace std::chrono_literals;

const SettingId kBattery{SettingId::Kind::commonSetting, 1, 0};
const SettingId kLevel{SettingId::Kind::channelSetting, 8, 1};

Edit edit(SettingId setting, int before, int after, long atMs) {
  return Edit{setting, "edit", before, after, core::TimePoint(atMs)};
}

// What undo would step through, newest first: each step's (before, after).
std::vector<std::pair<int, int>> undoSide(EditHistory history) {
  std::vector<std::pair<int, int>> steps;
  while (const auto e = history.undo()) steps.emplace_back(std::get<int>(e->before), std::get<int>(e->after));
  return steps;
}

struct JoinCase {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::pair<int, int>> steps;
};

class EditHistoryJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(EditHistoryJoin, StepsAreWhatTheUserDidAsAWhole) {
  EditHistory history;
  for (const Edit& e : GetParam().edits) history.record(e);
  EXPECT_EQ(undoSide(history), GetParam().steps);
}

// The pause is measured from the previous edit, not from the start of the step: 0, 300 and 1200
// join, as the last gap is 900, while a gap of exactly 1000 starts a new step. A joined step that
// ends where it began, 49 to 48 to 49, disappears and leaves the older battery step.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditHistoryJoin,
    ::testing::Values(
        JoinCase{"DragOfOneSettingIsOneStep",
                 {edit(kLevel, 49, 48, 0), edit(kLevel, 48, 47, 300), edit(kLevel, 47, 40, 1200)},
                 {{49, 40}}},
        JoinCase{"PauseStartsANewStep", {edit(kLevel, 49, 48, 0), edit(kLevel, 48, 47, 1000)}, {{48, 47}, {49, 48}}},
        JoinCase{"AnotherSettingStartsANewStep",
                 {edit(kLevel, 49, 48, 0), edit(kBattery, 0, 1, 10), edit(kLevel, 48, 47, 20)},
                 {{48, 47}, {0, 1}, {49, 48}}},
        JoinCase{"DragBackToTheStartIsNoStep",
                 {edit(kBattery, 0, 1, 0), edit(kLevel, 49, 48, 10), edit(kLevel, 48, 49, 20)},
                 {{0, 1}}},
        JoinCase{"ChoosingTheValueShownIsNoStep", {edit(kBattery, 2, 2, 0)}, {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(EditHistory, ANewEditClearsRedoAndUndoneStepsAreNotJoined) {
  EditHistory history;
  history.record(edit(kLevel, 49, 48, 0));
  ASSERT_TRUE(history.undo());
  ASSERT_NE(history.nextRedo(), nullptr);
  // Close enough in time to join the first edit, but that one was undone, so this starts a step of
  // its own.
  history.record(edit(kLevel, 49, 30, 100));
  EXPECT_EQ(history.nextRedo(), nullptr);
  history.record(edit(kLevel, 30, 31, 150));  // joins the new step, not the undone one
  EXPECT_EQ(undoSide(history), (std::vector<std::pair<int, int>>{{49, 31}}));
}

TEST(EditHistory, KeepsTheNewestHundredSteps) {
  EditHistory history;
  // Records 101 edits, 2000 apart so that none join. The oldest, 0 to 1, falls out, which leaves 1
  // to 2 up to 100 to 101.
  for (int i = 0; i <= static_cast<int>(EditHistory::kLimit); ++i) history.record(edit(kLevel, i, i + 1, i * 2000L));
  const auto steps = undoSide(history);
  ASSERT_EQ(steps.size(), EditHistory::kLimit);
  EXPECT_EQ(steps.front(), std::make_pair(100, 101));
  EXPECT_EQ(steps.back(), std::make_pair(1, 2));
}

TEST(EditHistory, DropRemovesOneSettingOnBothSides) {
  EditHistory history;
  history.record(edit(kLevel, 49, 48, 0));
  history.record(edit(kBattery, 0, 1, 10));
  history.record(edit(kLevel, 48, 40, 2000));
  ASSERT_TRUE(history.undo());  // the last level step goes to the redo side
  // At this point the level has one step on each side, with the battery step between them in time;
  // only the battery step may remain.
  history.drop(kLevel);
  EXPECT_EQ(history.nextRedo(), nullptr);
  EXPECT_FALSE(history.has(kLevel));
  EXPECT_EQ(undoSide(history), (std::vector<std::pair<int, int>>{{0, 1}}));
}

}  // namespace
}  // namespace providers
