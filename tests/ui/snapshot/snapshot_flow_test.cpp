// Backup and restore through SnapshotFlow on real widgets over the whole service graph
// and the simulated device, on virtual time. The file dialogs are replaced by a chooser
// that answers as the user would.

#include "ui/snapshot/snapshot_flow.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "providers/snapshot/snapshot_file.h"
#include "ui/editing_dialog_test.h"
#include "ui/shared/dialog/message_dialog.h"

namespace ui {
namespace {

using parameter::ParameterType;

class SnapshotFlowTest : public ui_test::EditingDialogTest {
 protected:
  void TearDown() override {
    // The flow is built on the window and services of the base fixture, so it has to go before the
    // base tears them down.
    flow.reset();
    std::filesystem::remove_all(dir);
    EditingDialogTest::TearDown();
  }

  void start(midi::DeviceType model = midi::DeviceType::mirel) {
    // Connects first, since the flow below takes its services from the rig and the tests expect a
    // device that is ready.
    connect<providers::SnapshotService>(model);
    flow = std::make_unique<SnapshotFlow>(window, SnapshotServices::of(*rig.services),
                                          [this](QWidget&, bool save, const std::string& proposed) {
                                            // Stands in for the user: notes which kind of dialog
                                            // was asked for and with which proposed name, then
                                            // answers with whatever the test put into chosen.
                                            asked.push_back((save ? "save " : "open ") + proposed);
                                            return chosen;
                                          });
  }

  // Runs until nothing is under way or a dialog waits for the user.
  void settle() {
    // Ends at the three steps that need the user or have nothing left to do. Running out of the
    // 30,000 is not reported here; the checks after the call have to catch it.
    for (int waited = 0; waited < 30'000; waited += 10) {
      const auto step = flow->state().step();
      if (step == SnapshotStep::idle || step == SnapshotStep::reviewing || step == SnapshotStep::finished) break;
      advance(10);
    }
    // The step can change before the widgets do, so a little more time and the posted events let
    // dialogs appear before a test looks at them.
    advance(10);
    QCoreApplication::sendPostedEvents();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  // A snapshot of the device as it is now.
  providers::Snapshot current() {
    // Takes the snapshot by running a real backup, which leaves traces: chosen now points to
    // now.json, and the log, the traffic and asked hold the backup's entries. Tests set chosen
    // again and clear what they later check.
    chosen = path("now.json");
    flow->backup();
    settle();
    // Closes the "Backup Saved" message, so that the caller starts with an empty dialog stack.
    stack->closeAll();
    flushDeletes();
    auto read = providers::readSnapshotFile(path("now.json"));
    EXPECT_TRUE(read.snapshot);
    return read.snapshot.value_or(providers::Snapshot{});
  }
  // The last message dialog shown, as its log line.
  std::string shownMessage() const {
    std::string shown;
    // Each match replaces the one before, so the last one remains; the result is empty if no
    // message was shown.
    for (const auto& line : log.lines())
      if (line.rfind("Show dialog ", 0) == 0) shown = line;
    return shown;
  }

  // The process id keeps test runs at the same time out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mirel_flow_" + std::to_string(::getpid()));
  // Exists for its initializer, which creates the folder before any test body runs. It has to stay
  // below dir, as members are initialized in the order they are declared.
  bool made = std::filesystem::create_directories(dir);
  // Empty means that the user cancelled the file dialog, which is also the answer until a test
  // sets a path.
  std::optional<std::string> chosen;
  std::vector<std::string> asked;
  std::unique_ptr<SnapshotFlow> flow;
};

TEST_F(SnapshotFlowTest, BackupProposesAFileSavesTheDeviceAndSaysWhere) {
  start(midi::DeviceType::mirelMax);
  chosen = path("studio.json");
  flow->backup();
  settle();
  // The proposed name is made from the connected model, and the user is asked exactly once.
  EXPECT_THAT(asked, ::testing::ElementsAre("save MirelMax snapshot.json"));
  const auto read = providers::readSnapshotFile(path("studio.json"));
  ASSERT_TRUE(read.snapshot);
  EXPECT_EQ(read.snapshot->model, midi::DeviceType::mirelMax);
  EXPECT_EQ(read.snapshot->settings.at("batteryType"), device().setting(ParameterType::batteryType));
  EXPECT_TRUE(log.contains("Show dialog \"Backup Saved\": The MirelMax's settings were saved to studio.json."));
  EXPECT_EQ(stack->count(), 1);
}

TEST_F(SnapshotFlowTest, ACancelledFileChoiceDoesNothing) {
  start();
  chosen = std::nullopt;
  flow->backup();
  flow->restore();
  settle();
  // Both requests reached the chooser, so the cancelled backup did not leave the flow busy and
  // block the restore.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(stack->count(), 0);
  EXPECT_TRUE(rig.midi.sentHex().empty());
}

TEST_F(SnapshotFlowTest, RestoreShowsTheDifferencesAndApplySendsThemWithProgressThenTheResult) {
  start();
  providers::Snapshot stored = current();
  // Channels and pads count from zero in the snapshot but from one on screen: 9 is shown as "CH
  // 10" and pads[2] as "Pad 3".
  stored.settings["midiChannel"] = 9;
  stored.pads[2].level = 5;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // restore() reads it.
  std::ofstream(path("edited.json")) << providers::snapshotToJson(stored);
  // Drops what the backup sent, so that the check before Apply sees the restore's messages only.
  rig.midi.clearTraffic();

  chosen = path("edited.json");
  flow->restore();
  settle();
  SnapshotDialog* dialog = flow->dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->summary()->text().toStdString(),
            "Snapshot of a Mirel, firmware 1.11. 2 changes will be sent to the device, each confirmed by it.");
  ASSERT_EQ(dialog->table()->rowCount(), 2);
  // Column 0 names the setting, 1 holds the device's value, 2 the snapshot's value and 3 the
  // outcome.
  const auto cellText = [&](int row, int column) { return dialog->table()->item(row, column)->text().toStdString(); };
  EXPECT_EQ(cellText(0, 0), "MIDI channel");
  EXPECT_EQ(cellText(0, 2), "CH 10");
  EXPECT_EQ(cellText(1, 0), "Pad 3 level");
  EXPECT_TRUE(sentChanges(ParameterType::midiChannel).empty()) << "sent before Apply";

  click(*dialog->applyButton());
  // Checked without advancing time: the click alone starts the sending and swaps the button for
  // the progress bar.
  EXPECT_EQ(flow->state().step(), SnapshotStep::applying);
  EXPECT_FALSE(dialog->applyButton()->isVisible());
  EXPECT_TRUE(dialog->progressBar()->isVisible());
  settle();
  EXPECT_EQ(dialog->progressBar()->ratio(), 1.0);
  EXPECT_EQ(dialog->title()->text().toStdString(), "Restore Complete");
  EXPECT_EQ(dialog->summary()->text().toStdString(), "All 2 changes were applied.");
  EXPECT_EQ(cellText(0, 1), "CH 10") << "the device's value after the restore";
  EXPECT_EQ(cellText(0, 3), "applied");
  // Read from the simulated device itself, so the table cannot claim a change that did not arrive.
  EXPECT_EQ(device().setting(ParameterType::midiChannel), 9);
  EXPECT_EQ(device().setting(ParameterType::soundPadLevel, 2), 5);

  click(*dialog->closeButton());
  EXPECT_EQ(stack->count(), 0);
  EXPECT_EQ(flow->state().step(), SnapshotStep::idle);
}

TEST_F(SnapshotFlowTest, AnAudioInterfaceModeChangeShowsTheResultOnceTheDeviceIsBack) {
  start(midi::DeviceType::mirelMax);
  providers::Snapshot stored = current();
  // Flips the mode between 0 and 1, so there is exactly one difference whatever the device started
  // with.
  const int mode = 1 - stored.settings["usbAudioIFMode"];
  stored.settings["usbAudioIFMode"] = mode;
  std::ofstream(path("mode.json")) << providers::snapshotToJson(stored);
  // Removes the backup's own message, so that shownMessage() can find only what the restore shows.
  log.clear();
  chosen = path("mode.json");
  flow->restore();
  settle();
  ASSERT_NE(flow->dialog(), nullptr);
  const auto applied = loop.now();
  click(*flow->dialog()->applyButton());
  advance(100);
  // The device restarts its USB audio interface: the view is gone, the result waits
  // for the device to be back, not for the time limit.
  EXPECT_EQ(flow->dialog(), nullptr);
  EXPECT_EQ(flow->state().step(), SnapshotStep::applying);
  settle();
  EXPECT_TRUE(initialization->isInitialized().value());
  // Ending before the limit shows that the reconnection triggered the result, not the timeout.
  // Both times come from the test's loop, so real run time plays no part.
  EXPECT_LT(loop.now() - applied, SnapshotState::kReconnectLimit);
  EXPECT_EQ(flow->state().step(), SnapshotStep::idle);
  // With the view gone, the result comes as a message dialog, and the flow is already idle while
  // it is open.
  EXPECT_EQ(shownMessage(), "Show dialog \"Restore Complete\": The change was applied.");
  EXPECT_EQ(device().setting(ParameterType::usbAudioIFMode), mode);
}

TEST_F(SnapshotFlowTest, CancelSendsNothing) {
  start();
  providers::Snapshot stored = current();
  // Adding one modulo 3 stays within 0 to 2 and is sure to differ from the current value, so there
  // is something to review.
  stored.settings["batteryType"] = (stored.settings["batteryType"] + 1) % 3;
  std::ofstream(path("other.json")) << providers::snapshotToJson(stored);
  rig.midi.clearTraffic();
  chosen = path("other.json");
  flow->restore();
  settle();
  ASSERT_NE(flow->dialog(), nullptr);
  click(*flow->dialog()->closeButton());
  // Gives a message that was wrongly queued the time to go out before the traffic is checked.
  advance(100);
  EXPECT_EQ(stack->count(), 0);
  EXPECT_TRUE(sentChanges(ParameterType::batteryType).empty());
}

TEST_F(SnapshotFlowTest, AFileThatCannotBeRestoredIsReportedAndNothingIsSent) {
  start();
  const providers::Snapshot now = current();
  providers::Snapshot max = now;
  max.model = midi::DeviceType::mirelMax;
  std::string newer = providers::snapshotToJson(now);
  // The 12 characters replaced are "version": 1 with its quotes and space, so this depends on how
  // the JSON is spaced. If the text is not found, replace() throws and the test fails.
  newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 7");
  struct Case {
    std::string file;
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"broken.json", "{\"format\": ", "Show dialog \"Damaged Snapshot\": The snapshot is damaged: it is not valid JSON"},
      {"notes.txt", "shopping list", "Show dialog \"Damaged Snapshot\": The snapshot is damaged: it is not valid JSON"},
      {"list.json", "[]", "Show dialog \"Not a Snapshot\": This file is not a Mirel Editor snapshot. Nothing was changed."},
      {"newer.json", newer, "Show dialog \"Unknown Snapshot Version\": This snapshot has format version 7"},
      {"max.json", "", "Show dialog \"Cannot Restore\": This snapshot is of a MirelMax, but the connected device is a "
                       "Mirel. Nothing was changed."},
      {"same.json", providers::snapshotToJson(now),
       "Show dialog \"Nothing to Restore\": The device already holds every setting of this snapshot."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Built here because a MirelMax snapshot needs its own settings and list sizes: with all of
    // them present, the model is what gets it refused. Its text in the table is empty for that
    // reason.
    if (c.file == "max.json") {
      // A whole MirelMax snapshot, all zeros.
      max.settings = {{"batteryType", 0}, {"autoPowerOff", 0}, {"mixerControlViaMidi", 0}, {"recorderMode", 0},
                      {"midiOutMode", 0}, {"midiChannel", 0}, {"usbMixMinus", 0},         {"midiClockSyncSource", 0},
                      {"monitorPoint", 0}, {"subOutPoint", 0}, {"usbAudioIFMode", 0}};
      max.midiClockSyncEnable = {0, 0, 0, 0};
      max.midiCcNumbers.assign(94, 0);
      max.auxPrePost.assign(3, std::vector<int>(8, 0));
      write(c.file, providers::snapshotToJson(max));
    } else {
      write(c.file, c.text);
    }
    // Each case starts with an empty log and no traffic, so a message from the case before cannot
    // satisfy this one.
    log.clear();
    rig.midi.clearTraffic();
    chosen = path(c.file);
    flow->restore();
    settle();
    EXPECT_EQ(flow->dialog(), nullptr);
    // Compares only the start, so the expected text may stop before details such as the parser's
    // own words.
    EXPECT_EQ(shownMessage().rfind(c.shown, 0), 0u) << shownMessage();
    for (const auto& sent : rig.midi.sentHex()) {
      // Some traffic is allowed: a message passes if it does not begin with these five bytes or if
      // it is exactly the one spelled out. Any other message with that beginning fails the case.
      EXPECT_TRUE(sent.rfind("F0 52 00 00 31 ", 0) != 0 || sent == "F0 52 00 00 31 0B F7") << "sent " << sent;
    }
    stack->closeAll();
    flushDeletes();
  }
}

TEST_F(SnapshotFlowTest, ADifferencesViewClosedByTheScreenLeavesNothingUnderWay) {
  start();
  providers::Snapshot stored = current();
  stored.pads[0].level = 3;
  std::ofstream(path("x.json")) << providers::snapshotToJson(stored);
  chosen = path("x.json");
  flow->restore();
  settle();
  ASSERT_NE(flow->dialog(), nullptr);
  // The dialog is closed past the flow, without its own buttons, so the flow has to notice by
  // itself that its view is gone.
  stack->closeAll();  // as the main screen does when the device restarts
  flushDeletes();
  EXPECT_EQ(flow->state().step(), SnapshotStep::idle);
  // Asks for the same file again, which still differs from the device because nothing was applied.
  // A flow still stuck in the review would not open a second view.
  flow->restore();
  settle();
  EXPECT_NE(flow->dialog(), nullptr) << "a new restore did not start";
}

}  // namespace
}  // namespace ui
