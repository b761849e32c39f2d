// The sound pad panel on real widgets, offscreen, over the whole service graph and the
// simulated device on virtual time: the rows each model has, the pad buttons under the
// pointer, the menus, and the device's own changes reaching them.
//
// The simulator's card: pad 0 has "Café Crème.wav" (assigned), "Kick.wav", "Snare.wav";
// pad 3's folder is empty.

#include "ui/sound_pad/sound_pad.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>
#include <ostream>

#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/sound_pad/sound_pad_button.h"
#include "ui/sound_pad/sound_pad_row.h"
#include <QUrl>

#include "ui/drop_event.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using parameter::ParameterType;

// Drives the pad panel from both ends, as the user and as the device, and checks that each end
// follows the other. Each test calls start() first: it connects the simulated device, waits for
// initialization, builds the panel over the rig's services and clears the recorded traffic, and
// the row, button and message helpers rest on that. Input enters through pointer() or QTest
// clicks, the device's own changes through device(). Messages and stream values travel on the
// virtual-time loop, so tests advance the clock between an action and the reading of its effect.
// GoogleTest builds a new fixture for each test, so no pad state carries over.
class SoundPadTest : public ui_test::WidgetTest {
 protected:
  // The panel at its place in a 1280 x 800 window, over a connected device.
  void start(midi::DeviceType model = midi::DeviceType::mirel) {
    test_support::FakeDeviceOptions options;
    options.config.model = model;
    rig.midi.addDevice(std::move(options));
    auto& init = rig.get<providers::DeviceInitializationService>();
    // The pad services listen from the program's start, so they see the start-up's dump.
    rig.get<providers::SoundPadMidiNoteService>();
    rig.get<providers::SoundPadStateService>();
    // Initialization runs on virtual time, so it is polled in steps of 100 ms and given up after
    // 30 s. The loop ends at the first step that finds it done, and the assertion below tells
    // success from a timeout.
    for (int waited = 0; waited < 30'000 && !init.isInitialized().value(); waited += 100) advance(100);
    ASSERT_TRUE(init.isInitialized().value()) << "the device was not initialized";
    const bool isMax = model == midi::DeviceType::mirelMax;
    // The panel has no parent until addWidget() below puts it in the window's layout; from then on
    // the window deletes it, which is why the fixture keeps a plain pointer.
    panel = new SoundPad(SoundPadServices{rig.get<providers::ParameterService>(),
                                          rig.get<providers::SoundPadFileNameService>(),
                                          rig.get<providers::SoundPadAssignService>(),
                                          rig.get<providers::SoundPadMidiNoteService>(),
                                          rig.get<providers::SoundPadStateService>(), init,
                                          rig.get<providers::EditHistoryService>()},
                         isMax, isMax ? 14 : 27);
    window.resize(754, 747);
    (new QVBoxLayout(&window))->addWidget(panel);
    showActive(window);
    // Lets the values the services hold reach the new panel before a test reads it.
    advance(10);
    // Drops the messages of the start-up, so that what a test finds in the traffic was sent after
    // this point.
    rig.midi.clearTraffic();
  }
  void TearDown() override {
    advance(2000);  // what the clicks launched finishes before the loop goes
    // The base closes the windows and runs the deferred deletes before the loop fixture goes, so
    // anything that still needs the loop has to run before this call.
    WidgetTest::TearDown();
  }

  sim::Device& device() { return rig.midi.device().device(); }
  // Looks the row up in the panel at each call. A reference kept across setModel() would point to
  // a row of the old set, so fetch it again after a model change.
  SoundPadRow& row(int pad) const { return *panel->row(pad); }
  SoundPadButton& button(int pad) const { return *row(pad).button(); }
  // The pad press and release messages sent since start(), oldest first. The two bytes after the
  // prefix are the pad, counted from 0, and 01 for down or 00 for up, so "01 00" before F7 is pad
  // 1 let go.
  std::vector<std::string> playButtonSent() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // starts-with test.
    for (const auto& hex : rig.midi.sentHex())
      if (hex.rfind("F0 52 00 00 31 08", 0) == 0) out.push_back(hex);
    return out;
  }
  // The pointer on the window, as the window system delivers it.
  void pointer(QEvent::Type type, const QWidget& on, QPoint at) {
    // `at` is in the coordinates of `on` and may lie outside it. The event goes to the window, so
    // Qt itself finds the widget under a press and keeps sending moves and the release to it, as
    // in a real drag.
    const QPoint inWin = inWindow(on, at);
    switch (type) {
      case QEvent::MouseButtonPress:
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, inWin);
        break;
      case QEvent::MouseButtonRelease:
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, inWin);
        break;
      // Any type other than press and release counts as a move.
      default:
        QTest::mouseMove(window.windowHandle(), inWin);
    }
    // Gives the messages and stream values that the event caused time to arrive, so callers can
    // check the device straight away.
    advance(10);
  }
  // Row `i` of `dropdown`'s open menu (rows are 28 high under a 4-pixel inset).
  static QWidget* menuRow(const DropdownBase& dropdown, int i) {
    QWidget* menu = dropdown.menu();
    return menu == nullptr ? nullptr : menu->childAt(QPoint(menu->width() / 2, 4 + 28 * i + 14));
  }

  test_support::ServiceRig rig;
  QWidget window;          // goes before the services
  SoundPad* panel = nullptr;  // the window's
};

// --- the rows each model has -------------------------------------------------------------

struct ModelCase {
  const char* name;
  // Lets GoogleTest print the model's name in a failure rather than the bytes of the struct.
  friend std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }
  midi::DeviceType model;
  // Whether the panel has the clock source selector and its rows have the clock sync selector; the
  // two come and go together.
  bool clockRows;
  // The least width of the file face, while noteWidth is matched exactly.
  int fileWidth;
  int noteWidth;
};

class SoundPadRows : public SoundPadTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SoundPadRows, HaveTheModelsSelectorsAtTheirWidths) {
  start(GetParam().model);
  EXPECT_EQ(panel->midiClockSource() != nullptr, GetParam().clockRows);
  for (int pad = 0; pad < 4; ++pad) {
    SCOPED_TRACE(pad);
    EXPECT_EQ(button(pad).size(), QSize(77, 51));
    EXPECT_GE(row(pad).file()->width(), GetParam().fileWidth) << "the face grows with the room, never below";
    EXPECT_LE(row(pad).file()->width(), fileFaceGrowWidth);
    EXPECT_EQ(row(pad).selector(PadSetting::playMode)->width(), 108);
    EXPECT_EQ(row(pad).selector(PadSetting::level)->width(), 108);
    EXPECT_EQ(row(pad).selector(PadSetting::midiNote)->width(), GetParam().noteWidth);
    EXPECT_EQ(row(pad).selector(PadSetting::midiClockSync) != nullptr, GetParam().clockRows);
    // The row's own position is relative to its parent, so it is mapped to the panel before the
    // two rectangles are compared.
    const QRect inPanel(row(pad).mapTo(panel, QPoint(0, 0)), row(pad).size());
    EXPECT_TRUE(panel->rect().contains(inPanel)) << "the row fits the panel";
  }
  EXPECT_LT(row(0).y(), row(1).y());
  // One pixel of slack, since spare height does not always divide evenly into whole pixels.
  EXPECT_NEAR(row(1).y() - row(0).y(), row(3).y() - row(2).y(), 1) << "spread evenly";
}

INSTANTIATE_TEST_SUITE_P(Models, SoundPadRows,
                         ::testing::Values(ModelCase{"Mirel", midi::DeviceType::mirel, false, 200, 132},
                                           ModelCase{"MirelMax", midi::DeviceType::mirelMax, true, 150, 120}),
                         test_support::RowName());

// A panel wider than its rows need, then wider still.
TEST_F(SoundPadTest, AWiderPanelWidensTheFileFacesFirstThenSpreadsTheColumns) {
  start(midi::DeviceType::mirelMax);
  // Measured from left edge to left edge in panel coordinates. PLAY MODE keeps its width, so a
  // change here is a change in the space between the columns.
  const auto gap = [this] {  // between PLAY MODE and LEVEL
    const QWidget* play = row(0).selector(PadSetting::playMode);
    const QWidget* level = row(0).selector(PadSetting::level);
    return level->mapTo(panel, QPoint(0, 0)).x() - play->mapTo(panel, QPoint(0, 0)).x();
  };
  std::vector<int> files;
  std::vector<int> gaps;
  // The first three widths let the file face grow and the last one goes far past its limit, so
  // both stages of the layout are seen.
  for (const int width : {780, 820, 880, 1400}) {
    window.resize(width, 747);
    // A resize posts layout requests; they have to be handled before the widths are read, or the
    // old geometry would be measured.
    QCoreApplication::sendPostedEvents();
    files.push_back(row(0).file()->width());
    gaps.push_back(gap());

  }
  EXPECT_GT(files[0], maxFileFaceWidth);
  EXPECT_GT(files[1], files[0]);
  EXPECT_GT(files[2], files[1]);
  EXPECT_NEAR(gaps[1], gaps[0], 1) << "the columns stay where they were while the file grows";
  EXPECT_NEAR(gaps[2], gaps[0], 1);
  EXPECT_EQ(files[3], fileFaceGrowWidth) << "up to its most";
  EXPECT_GT(gaps[3], gaps[0] + 20) << "then the columns spread";
}

TEST_F(SoundPadTest, AModelChangeRebuildsTheRowsWithTheOtherSetAndKeepsTheValues) {
  start();
  // Set on the device before the model changes, so the rebuilt row has to show a value that came
  // before it existed.
  device().set(ParameterType::soundPadLevel, 1, 10);
  advance(50);
  panel->setModel(true, 14);
  advance(10);
  ASSERT_NE(panel->midiClockSource(), nullptr);
  EXPECT_EQ(panel->topSpace(), 14);
  EXPECT_NE(row(1).selector(PadSetting::midiClockSync), nullptr);
  EXPECT_EQ(row(1).selector(PadSetting::level)->shownFaceText(), "-39 dB");
  EXPECT_EQ(row(0).file()->shownFaceText(), "Café Crème.wav");
  // Back to the first model, with no time advanced: the set of selectors changes within the call.
  panel->setModel(false, 27);
  EXPECT_EQ(panel->midiClockSource(), nullptr);
  EXPECT_EQ(row(1).selector(PadSetting::midiClockSync), nullptr);
}

TEST_F(SoundPadTest, MidiClockSourceShowsAndSendsTheDevicesSource) {
  start(midi::DeviceType::mirelMax);
  AppImageToggleButton& source = *panel->midiClockSource();
  EXPECT_EQ(source.width(), 225);
  // The clock source belongs to the whole device, so there is no pad to name.
  device().set(ParameterType::midiClockSyncSource, std::nullopt, 1);
  advance(50);
  EXPECT_EQ(source.selectedIndex(), 1);
  // Five sixths across is the middle of the last of three equal parts: 225 * 5 / 6 is 187, between
  // 150 and 225, and index 2 is expected.
  const QPoint usbMidi(source.width() * 5 / 6, source.height() / 2);
  pointer(QEvent::MouseButtonPress, source, usbMidi);
  pointer(QEvent::MouseButtonRelease, source, usbMidi);
  EXPECT_EQ(device().setting(ParameterType::midiClockSyncSource), 2);
  EXPECT_EQ(source.selectedIndex(), 2);
}

// --- the pad buttons under the pointer -----------------------------------------------------

TEST_F(SoundPadTest, HoldingAPadPlaysItUntilTheButtonComesUp) {
  start();
  pointer(QEvent::MouseButtonPress, button(0), centreOf(button(0)));
  EXPECT_TRUE(device().padPlaying(0));
  EXPECT_EQ(playButtonSent(), std::vector<std::string>{"F0 52 00 00 31 08 00 01 F7"});
  pointer(QEvent::MouseButtonRelease, button(0), centreOf(button(0)));
  EXPECT_EQ(playButtonSent(),
            (std::vector<std::string>{"F0 52 00 00 31 08 00 01 F7", "F0 52 00 00 31 08 00 00 F7"}));
}

TEST_F(SoundPadTest, DraggingOffAPadLetsItGoOnce) {
  start();
  device().set(ParameterType::soundPadPlayMode, 1, 2);  // hold: plays while held
  advance(10);
  pointer(QEvent::MouseButtonPress, button(1), centreOf(button(1)));
  ASSERT_TRUE(device().padPlaying(1));
  // Ten pixels below the centre is still inside: the button is 51 high, so y goes from 25 to 35.
  pointer(QEvent::MouseMove, button(1), centreOf(button(1)) + QPoint(0, 10));
  EXPECT_TRUE(device().padPlaying(1)) << "a small move keeps it held";
  // Thirty pixels past the right edge, with the button still down. Leaving the pad is what
  // releases it.
  pointer(QEvent::MouseMove, button(1), QPoint(button(1).width() + 30, 5));
  EXPECT_FALSE(device().padPlaying(1));
  pointer(QEvent::MouseButtonRelease, button(1), QPoint(button(1).width() + 30, 5));
  // Two messages in all: the release outside the pad must not send a second "up".
  EXPECT_EQ(playButtonSent(),
            (std::vector<std::string>{"F0 52 00 00 31 08 01 01 F7", "F0 52 00 00 31 08 01 00 F7"}));
}

TEST_F(SoundPadTest, APadWithoutAFileIsDarkAndIgnoresThePointer) {
  start();
  // Image names count pads from 1, so pad 3 uses number 4.
  EXPECT_EQ(button(3).image(), "assets/images/soundPadBtn4Off.png");
  EXPECT_EQ(button(3).cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(button(0).cursor().shape(), Qt::PointingHandCursor);
  pointer(QEvent::MouseButtonPress, button(3), centreOf(button(3)));
  pointer(QEvent::MouseButtonRelease, button(3), centreOf(button(3)));
  EXPECT_TRUE(playButtonSent().empty());
}

TEST_F(SoundPadTest, APlayingPadBlinksOnTheSharedTimer) {
  start();
  device().set(ParameterType::soundPadPlayMode, 0, 1);  // loop: plays until released
  // Pressed on the device itself, so the panel learns of the playing from the device and not from
  // its own button.
  device().pressPad(0);
  advance(10);
  std::vector<std::string> images;
  for (int i = 0; i < 4; ++i) {
    advance(250);
    images.push_back(button(0).image());
  }
  // The samples are 250 ms apart, so neighbours must differ and every second one must match: a
  // full blink takes 500 ms.
  EXPECT_NE(images[0], images[1]);
  EXPECT_EQ(images[0], images[2]);
  EXPECT_EQ(images[1], images[3]);
  device().releasePad(0);
  // Longer than one 250 ms step, so a blink still pending at the release would have shown by now.
  advance(260);
  EXPECT_EQ(button(0).image(), "assets/images/soundPadBtn1On.png");
}

// --- the menus ---------------------------------------------------------------------------------

TEST_F(SoundPadTest, FileMenuChoosesAFileAndNoneAssignedEmptiesThePad) {
  start();
  auto& file = *row(0).file();
  QTest::mouseClick(&file, Qt::LeftButton);
  ASSERT_TRUE(file.isMenuOpen());
  EXPECT_EQ(file.rowLabels(),
            (std::vector<std::string>{"None assigned", "Café Crème.wav", "Kick.wav", "Snare.wav"}));
  // Row 0 is "None assigned", so files sit one row below their index: checked row 1 is file 0.
  EXPECT_EQ(file.menuCheckedRow(), 1u);
  // The rows' 280 plus the 4-pixel inset on both sides.
  EXPECT_EQ(file.menu()->width(), 280 + 2 * 4);
  QTest::mouseClick(menuRow(file, 0), Qt::LeftButton);
  // The choice goes to the device and its answer comes back to the face and the button, so time
  // has to pass before either is read.
  advance(100);
  EXPECT_EQ(device().assignedIndex(0), std::nullopt);
  EXPECT_EQ(file.shownFaceText(), "None assigned");
  EXPECT_EQ(button(0).image(), "assets/images/soundPadBtn1Off.png");

  QTest::mouseClick(&file, Qt::LeftButton);
  QTest::mouseClick(menuRow(file, 3), Qt::LeftButton);
  advance(100);
  // Menu row 3 is file index 2, because of the "None assigned" row on top.
  EXPECT_EQ(device().assignedIndex(0), 2);
  EXPECT_EQ(file.shownFaceText(), "Snare.wav");
  EXPECT_EQ(button(0).image(), "assets/images/soundPadBtn1On.png");
}

TEST_F(SoundPadTest, FileMenuOfAnEmptyFolderTellsWhereToStoreFiles) {
  start();
  auto& file = *row(3).file();
  EXPECT_EQ(file.shownFaceText(), "None assigned");
  QTest::mouseClick(&file, Qt::LeftButton);
  ASSERT_TRUE(file.isMenuOpen());
  // With no files there is not even a "None assigned" row; the hint label takes the place of the
  // list.
  EXPECT_EQ(file.menuRowCount(), 0u);
  const auto* hint = file.menu()->findChild<QLabel*>();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text().toStdString(),
            "No files are assigned to this pad.\nPlease store audio files in the SOUND_PAD/PAD4 folder on SD cards.");
  EXPECT_EQ(hint->width(), 200);
  EXPECT_TRUE(playButtonSent().empty());
}

// "Add a file from this computer…" ends every pad's file menu, the empty pad's too, and a
// sound dropped on a pad row is that pad's.
TEST_F(SoundPadTest, AddingAFileComesFromTheMenuAndFromADrop) {
  start();
  // Each request in the order it came. The file is empty when the menu asked, as nothing is chosen
  // yet, and holds the path when a drop brought one.
  std::vector<std::pair<int, std::optional<std::string>>> asked;
  panel->setOnAddFile([&](int pad, std::optional<std::string> file) { asked.emplace_back(pad, std::move(file)); });
  for (const int pad : {3, 0}) {  // no files, and files
    auto& file = *row(pad).file();
    QTest::mouseClick(&file, Qt::LeftButton);
    ASSERT_TRUE(file.isMenuOpen());
    QWidget* action = file.menuActionRow(0);
    ASSERT_NE(action, nullptr) << "pad " << pad;
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_FALSE(file.isMenuOpen());
  }
  const auto drop = [&](int pad, const QList<QUrl>& urls) { return ui_test::dropUrls(row(pad), urls); };
  EXPECT_TRUE(drop(1, {QUrl::fromLocalFile("/music/Kick Drum.flac")}));
  EXPECT_FALSE(drop(2, {QUrl("https://example.invalid/a.wav")}));  // not a file of this computer
  EXPECT_FALSE(drop(2, {QUrl::fromLocalFile("/a.wav"), QUrl::fromLocalFile("/b.wav")}));  // one file a pad
  using Asked = std::pair<int, std::optional<std::string>>;
  // The order follows the loop above, pad 3 before pad 0. Pad 2 is absent, so the refused drops
  // did not reach the callback either.
  EXPECT_EQ(asked, (std::vector<Asked>{{3, std::nullopt}, {0, std::nullopt}, {1, "/music/Kick Drum.flac"}}));
}

TEST_F(SoundPadTest, LevelAndNoteMenusListTheirEntriesAndSendTheChoice) {
  start();
  auto& level = *row(2).selector(PadSetting::level);
  QTest::mouseClick(&level, Qt::LeftButton);
  // Asserted rather than expected, since front() and back() below need a list that is not empty.
  ASSERT_EQ(level.rowLabels().size(), 60u);
  EXPECT_EQ(level.rowLabels().front(), "+10 dB");
  EXPECT_EQ(level.rowLabels().back(), "-INF dB");
  QTest::mouseClick(menuRow(level, 0), Qt::LeftButton);  // the top row, scrolled to the chosen one or not
  advance(10);
  // Which entry lies at the top depends on the scroll position, so the expected label is worked
  // out from the value the device received.
  const int chosen = device().setting(ParameterType::soundPadLevel, 2);
  EXPECT_EQ(level.shownFaceText().toStdString(), levelLabel(chosen));

  auto& note = *row(2).selector(PadSetting::midiNote);
  EXPECT_EQ(note.shownFaceText(), "E1 (40)");
  EXPECT_EQ(note.rowLabels()[0], "Not Mapped");
  QTest::mouseClick(&note, Qt::LeftButton);
  ASSERT_TRUE(note.isMenuOpen());
  const QWidget* firstRow = menuRow(note, 0);
  ASSERT_NE(firstRow, nullptr);
  EXPECT_EQ(firstRow->width(), 132) << "rows as wide as the face";
}

TEST_F(SoundPadTest, ADeviceChangeReachesAnOpenMenuAndItsFace) {
  start();
  auto& level = *row(1).selector(PadSetting::level);
  QTest::mouseClick(&level, Qt::LeftButton);
  ASSERT_TRUE(level.isMenuOpen());
  device().set(ParameterType::soundPadLevel, 1, 10);
  advance(50);
  ASSERT_TRUE(level.isMenuOpen()) << "the user's menu stays open";
  EXPECT_EQ(level.shownFaceText(), "-39 dB");
  // The list runs from loudest to quietest while the device's value rises with the level: of 60
  // rows, value 10 is row 59 - 10 = 49, which is 49 dB below "+10 dB".
  EXPECT_EQ(level.menuCheckedRow(), 49u);

  auto& note = *row(0).selector(PadSetting::midiNote);
  QTest::mouseClick(&note, Qt::LeftButton);
  device().setMidiNoteOnDevice(1, 36);  // pad 0's note: pad 0 loses it
  advance(50);
  EXPECT_EQ(note.shownFaceText(), "Not Mapped");
  // "Not Mapped" is row 0, so the check mark of the open menu moves there along with the face.
  EXPECT_EQ(note.menuCheckedRow(), 0u);
}

TEST_F(SoundPadTest, FooterShowsTheDeviceVersion) {
  start();
  // The footer stays hidden until it is given a text.
  EXPECT_FALSE(panel->footer()->isVisible());
  panel->setFooterText("Device Version: 1.11");
  EXPECT_TRUE(panel->footer()->isVisible());
  EXPECT_EQ(panel->footer()->text(), "Device Version: 1.11");
}

}  // namespace
}  // namespace ui
