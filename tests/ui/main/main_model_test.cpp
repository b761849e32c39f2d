/*
 * Checks the main screen's pure rules, which turn device state, error codes and window geometry
 * into flags, texts and rectangles without any widget or service. The rules with many input
 * combinations are run as tables: a row names itself, carries the inputs and the expected result,
 * and one parameterized test feeds it to the function. The remaining rules are compared directly
 * in short tests. The tests share no state, so they can run in any order.
 */
#include "ui/main/main_model.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"

namespace ui {
namespace {

// Rows are filled by position, three inputs first and the two expected flags last, so the order of
// the fields is part of the table. The stream operator prints a failing row by its name instead of
// as raw bytes.
struct FlagsCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const FlagsCase& c) { return out << c.name; }
  bool initialized, interrupted, fileTransferOn;
  bool headerDisabled, contentBlocked;
};

class MainFlagsRule : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(MainFlagsRule, HeaderFollowsTheLinkAndContentAlsoTheFileTransferMode) {
  const FlagsCase& c = GetParam();
  EXPECT_EQ(mainFlags(c.initialized, c.interrupted, c.fileTransferOn), (MainFlags{c.headerDisabled, c.contentBlocked}));
}

// The header is disabled unless the device is initialized and not interrupted; the content is also
// blocked while file transfer is on. The FileTransfer row separates the two flags: true, false,
// true gives a usable header (false) over blocked content (true).
INSTANTIATE_TEST_SUITE_P(States, MainFlagsRule,
                         ::testing::Values(FlagsCase{"Waiting", false, false, false, true, true},
                                           FlagsCase{"WaitingInFileTransfer", false, false, true, true, true},
                                           FlagsCase{"WaitingInterrupted", false, true, false, true, true},
                                           FlagsCase{"Interrupted", true, true, false, true, true},
                                           FlagsCase{"InterruptedInFileTransfer", true, true, true, true, true},
                                           FlagsCase{"FileTransfer", true, false, true, false, true},
                                           FlagsCase{"Ready", true, false, false, false, false}),
                         test_support::RowName());

struct ButtonCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ButtonCase& c) { return out << c.name; }
  std::optional<FileTransferModeStatus> status;
  bool headerDisabled;
  FileTransferButtonModel shown;
};

class FileTransferButtonRule : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(FileTransferButtonRule, IsUsableOnlyWithAKnownModeNoSwitchAndAnEnabledHeader) {
  EXPECT_EQ(fileTransferButton(GetParam().status, GetParam().headerDisabled), GetParam().shown);
}

// The expected pair is the lit state, then the disabled state. An unknown mode counts as off and
// disabled, while a disabled header leaves the lit state alone: mode on with the header disabled
// gives {true, true}.
INSTANTIATE_TEST_SUITE_P(
    States, FileTransferButtonRule,
    ::testing::Values(ButtonCase{"ModeNotKnownYet", std::nullopt, false, {false, true}},
                      ButtonCase{"Off", FileTransferModeStatus{false, false}, false, {false, false}},
                      ButtonCase{"On", FileTransferModeStatus{true, false}, false, {true, false}},
                      ButtonCase{"Switching", FileTransferModeStatus{false, true}, false, {false, true}},
                      ButtonCase{"OnAndSwitching", FileTransferModeStatus{true, true}, false, {true, true}},
                      ButtonCase{"OnWithTheHeaderDisabled", FileTransferModeStatus{true, false}, true, {true, true}}),
    test_support::RowName());

TEST(MainModel, OnlyTheDevicesQuestionsOpenDialogsOfTheirOwn) {
  EXPECT_EQ(deviceErrorDialog(3), DeviceErrorDialog::factoryReset);
  EXPECT_EQ(deviceErrorDialog(6), DeviceErrorDialog::resample);
  EXPECT_EQ(deviceErrorDialog(14), DeviceErrorDialog::sdCardTest);
  // Code 15 belongs with the plain errors although it concerns the SD card: the full test's dialog
  // is opened by the device's time estimate and not by an error code.
  for (int other : {-1, 0, 1, 4, 15, 1000, 1001, 1002, 1003, 100000}) {
    EXPECT_EQ(deviceErrorDialog(other), DeviceErrorDialog::error) << other;
  }
  EXPECT_EQ(deviceErrorTexts(-1), (DialogTexts{"Error", "The Mirel reported error -1."}))
      << "the fallback row is not a code";
  EXPECT_EQ(deviceErrorTexts(1003), (DialogTexts{"Error", "The Mirel reported error 1003."}));
}

TEST(MainModel, VersionTextsAreEmptyWithoutAVersion) {
  EXPECT_EQ(appVersionText("1.0.3.12"), "Version: 1.0.3.12");
  EXPECT_EQ(appVersionText(""), "");
  EXPECT_EQ(deviceVersionText(std::string("1.11")), "Device Version: 1.11");
  EXPECT_EQ(deviceVersionText(std::nullopt), "");
  EXPECT_EQ(deviceVersionText(std::string()), "");
}

TEST(MainModel, TheQuestionNamesTheOtherMode) {
  EXPECT_EQ(fileTransferQuestion(false), "Enter File Transfer Mode ?");
  EXPECT_EQ(fileTransferQuestion(true), "Exit File Transfer Mode ?");
}

TEST(MainModel, TheDimmedBodySaysWhatToDoUntilTheDeviceCanBeEdited) {
  EXPECT_EQ(waitingText(false, false), "Waiting for the Mirel \u2014 connect it by USB and switch it on");
  EXPECT_EQ(waitingText(false, true), waitingText(false, false)) << "no device: connecting it is what to do";
  EXPECT_EQ(waitingText(true, true), "The Mirel is restarting its USB audio \u2014 the editor reconnects when it is back");
  EXPECT_EQ(waitingText(true, false), "");
}

struct MonitorCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const MonitorCase& c) { return out << c.name; }
  ScreenRect editor;
  ScreenRect area;
  ScreenRect expected;
};

class MonitorPlacement : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorPlacement, StandsBesideTheEditorOrBelowItsHeader) {
  const MonitorCase& c = GetParam();
  // With the editor's top at 0 this gives 75, and the laptop row expects the monitor at 83, which
  // is 8 below the header.
  const int headerBottom = c.editor.top + 30 + 45;  // a title bar, then the header
  EXPECT_EQ(monitorPlacement(c.editor, headerBottom, c.area, 960, 560), c.expected);
}

// Rectangles are left, top, width, height, and the gap is 8. To the right: 100 + 1280 + 8 = 1388.
// To the left: 1200 - 8 - 960 = 232. Too low: the top moves up to 1400 - 560 = 840. With no room
// on either side the monitor goes to the area's right edge, 1366 - 960 = 406, below the header. On
// the smallest screen the height shrinks to what is left, 40 + 600 - 123 = 517.
INSTANTIATE_TEST_SUITE_P(
    Screens, MonitorPlacement,
    ::testing::Values(
        MonitorCase{"RightOfTheEditor", {100, 100, 1280, 830}, {0, 0, 2560, 1400}, {1388, 100, 960, 560}},
        MonitorCase{"LeftWhenTheRightHasNoRoom", {1200, 100, 1280, 830}, {0, 0, 2560, 1400}, {232, 100, 960, 560}},
        MonitorCase{"KeptOnScreenDownwards", {100, 1000, 1280, 830}, {0, 0, 2560, 1400}, {1388, 840, 960, 560}},
        MonitorCase{"BelowTheHeaderOnALaptop", {43, 0, 1280, 728}, {0, 0, 1366, 728}, {406, 83, 960, 560}},
        MonitorCase{"ShortenedOnASmallScreen", {0, 40, 1280, 600}, {0, 40, 1280, 600}, {320, 123, 960, 517}}),
    test_support::RowName());

TEST(MainModel, AMirelMaxLeavesLessSpaceAboveThePanels) {
  EXPECT_EQ(panelTopSpace(midi::DeviceType::mirelMax), 14);
  EXPECT_EQ(panelTopSpace(midi::DeviceType::mirel), 27);
}

}  // namespace
}  // namespace ui
