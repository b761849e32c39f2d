// The settings panel on real widgets, offscreen, over the whole service graph and the
// simulated device on virtual time: the rows each model has, what a click sends, the
// texts, the buttons, and the device's own changes reaching the rows.

#include "ui/settings/settings.h"

#include <QAbstractButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <ostream>

#include "constants/app_images.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_error_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "ui/aux_send_point/aux_send_point_dialog.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/settings_row.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using Id = SettingsRowId;
using midi::DeviceType;
using parameter::ParameterType;

// Tests call start() first, which builds the services, the device and the panel in that order.
// They then act through click() and choose() and read the result from the simulated device or from
// the row widgets. Time is virtual, so nothing moves on until advance() runs.
class SettingsTest : public ui_test::WidgetTest {
 protected:
  // The panel at its place in a 1280 x 800 main window (502 x 747), with the window's
  // dialog stack, over a device of `model` (none: no device yet).
  void start(std::optional<DeviceType> model = DeviceType::mirel) {
    // The device is in place before the services start, so that they find it at once. Without a
    // model they start with nothing connected.
    if (model) rig.midi.addDevice(test_support::ofModel(*model));
    providers::startServices(*rig.services);
    auto& init = rig.get<providers::DeviceInitializationService>();
    if (model) {
      // Runs virtual time in steps of 100 ms until the device is initialized, and gives up after
      // 30 seconds, so a device that does not get there fails the ASSERT instead of hanging the
      // test.
      for (int waited = 0; waited < 30'000 && !init.isInitialized().value(); waited += 100) advance(100);
      ASSERT_TRUE(init.isInitialized().value()) << "the device was not initialized";
    }
    // Comparing an empty optional with a value gives false, so without a device the panel starts
    // with a Mirel's rows and a top space of 27.
    const bool isMax = model == DeviceType::mirelMax;
    panel = new Settings(SettingsServices::of(*rig.services), isMax, isMax ? 14 : 27);
    window.resize(502, 747);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the panel gets the window's full 502 x 747, which is what the checks on row
    // places rely on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    dialogs = new DialogStack(&window);
    // click() sends its events through the window's native handle, so the window has to be shown
    // before the first click.
    showActive(window);
    advance(10);
  }
  void TearDown() override {
    advance(5000);  // what the clicks started finishes before the loop goes
    WidgetTest::TearDown();
  }

  sim::Device& device() { return rig.midi.device().device(); }
  template <class R>
  R& row(Id id) {
    // A missing row and a row of another kind both give null here. Throwing ends the test with a
    // message and lets the helper return a plain reference.
    auto* found = dynamic_cast<R*>(panel->row(id));
    if (found == nullptr) throw std::logic_error("the panel has no such row");
    return *found;
  }
  std::string text(Id id) { return row<SettingsRowText>(id).textCells()->text(); }
  // A click as the window system delivers it, after the layouts have settled.
  void click(QWidget& target, QPoint at) {
    QCoreApplication::sendPostedEvents();
    // The click goes to the window at a place, not to the widget directly, so Qt finds the
    // receiver itself. A widget that is covered or out of place would miss its click, as it would
    // for a user.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(target, at));
    // Widgets that the click marked for deletion go now, so that the dialog counts read afterwards
    // are right. The 200 ms then carry messages to the device and back.
    flushDeletes();
    advance(200);
  }
  // Chooses entry `index` of `dropdown` as the user does from the keyboard: opens the
  // menu, moves down to the entry and takes it.
  void choose(DropdownBase& dropdown, int index) {
    click(dropdown, centreOf(dropdown));
    QWidget* menu = dropdown.menu();
    ASSERT_NE(menu, nullptr) << "the menu did not open";
    // Entry `index` takes index + 1 presses, because the first one lands on entry 0: the sixteenth
    // MIDI channel, index 15, needs sixteen.
    for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    advance(200);
  }

  test_support::ServiceRig rig;
  QWidget window;             // goes before the services
  Settings* panel = nullptr;  // the window's
  DialogStack* dialogs = nullptr;
};

// --- the rows each model has -------------------------------------------------------------

struct ModelCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }
  DeviceType model;
  // The expected row count and the height of a row in pixels. The MirelMax has more rows, and they
  // are lower: 17 * 39 = 663 against 15 * 42 = 630, both within the panel's 747.
  std::size_t rows;
  int rowHeight;
};

class SettingsPanelRows : public SettingsTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SettingsPanelRows, StandInTheirBoxesTopToBottomWithTheirLabels) {
  start(GetParam().model);
  const auto& entries = settingsRows(GetParam().model);
  ASSERT_EQ(panel->rows().size(), GetParam().rows);
  // Equal sizes let the loop index both lists with the same i.
  ASSERT_EQ(entries.size(), GetParam().rows);
  // The first free pixel below the rows seen so far. QRect::bottom() is the last row of pixels
  // inside the rectangle, hence the + 1 at the end of the loop: a row of height 42 at top 0 has
  // bottom 41 and leaves 42 free. Rows may touch but not overlap.
  int below = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [id, row] = panel->rows()[i];
    SCOPED_TRACE(entries[i].labelImage);
    EXPECT_EQ(id, entries[i].id);
    EXPECT_EQ(row->label()->assetPath(), entries[i].labelImage);
    EXPECT_EQ(row->height(), GetParam().rowHeight);
    // A row's own position is relative to its parent widget, so it is mapped to the panel before
    // rows are compared with each other.
    const QRect inPanel(row->mapTo(panel, QPoint(0, 0)), row->size());
    EXPECT_GE(inPanel.top(), below) << "below the row above";
    EXPECT_TRUE(panel->rect().contains(inPanel)) << "the row fits the panel";
    below = inPanel.bottom() + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SettingsPanelRows,
                         ::testing::Values(ModelCase{"Mirel", DeviceType::mirel, 15, 42},
                                           ModelCase{"MirelMax", DeviceType::mirelMax, 17, 39}),
                         test_support::RowName());

TEST_F(SettingsTest, AModelChangeRebuildsTheRowsWithTheOtherSetAndKeepsTheState) {
  start(DeviceType::mirel);
  // The address is kept to show at the end that the same state object outlived the rebuild. Row
  // pointers cannot be kept this way, so the test looks the rows up again after each change of
  // model.
  const SettingsPanelState* state = &panel->state();
  ASSERT_NE(panel->row(Id::sdCardQuickTest), nullptr);
  ASSERT_EQ(panel->row(Id::subOutPoint), nullptr);

  // The second argument is the space above the rows, read back through topSpace() below.
  panel->setModel(true, 14);
  advance(10);
  EXPECT_EQ(panel->rows().size(), 17u);
  EXPECT_EQ(panel->row(Id::sdCardQuickTest), nullptr);
  ASSERT_NE(panel->row(Id::subOutPoint), nullptr);
  EXPECT_EQ(panel->row(Id::subOutPoint)->height(), 39);
  EXPECT_EQ(panel->topSpace(), 14);
  EXPECT_EQ(text(Id::sdCard), "2.00 GB / 29.7 GB Used") << "the new text rows show at once";
  EXPECT_EQ(&panel->state(), state);

  // No time passes between this call and the checks, so the rows have to be rebuilt within the
  // call itself.
  panel->setModel(false, 27);
  EXPECT_EQ(panel->rows().size(), 15u);
  EXPECT_EQ(panel->row(Id::sdCardQuickTest)->height(), 42);
}

// --- what a click sends ------------------------------------------------------------------

struct ClickCase {
  // One click and its effect on the device. The option is an index on the screen and the other two
  // are device values, and they need not match. The value before differs from the one sent in each
  // case listed, so a click that does nothing fails.
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ClickCase& c) { return out << c.name; }
  DeviceType model;
  Id row;
  ParameterType setting;
  int before;  // on the device
  int option;  // clicked (a switch has one place to click)
  int sent;    // on the device afterwards
};

class SettingsPanelClick : public SettingsTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SettingsPanelClick, SendsTheOptionsDeviceValue) {
  const ClickCase& c = GetParam();
  start(c.model);
  // Set only where the device does not already hold the starting value. The wait lets the panel
  // show it before the click, which matters for a switch, since it turns over from what it shows.
  if (device().setting(c.setting) != c.before) {
    ASSERT_EQ(device().set(c.setting, std::nullopt, c.before), std::nullopt);
    advance(100);
  }
  SettingsRow* row = panel->row(c.row);
  ASSERT_NE(row, nullptr);
  if (auto* toggle = dynamic_cast<SettingsRowToggleButton*>(row)) {
    // The selector has one image for each option, so its width divided by their number is one
    // option's zone, and the click goes to the middle of it. With three images on a width of 150
    // the zone is 50, and option 2 is clicked at 2 * 50 + 25 = 125.
    const int zone = toggle->toggle()->width() / static_cast<int>(toggle->toggle()->images().size());
    click(*toggle->toggle(), QPoint(zone * c.option + zone / 2, 14));
  } else if (auto* onOff = dynamic_cast<SettingsRowSwitch*>(row)) {
    click(*onOff->appSwitch(), centreOf(*onOff->appSwitch()));
  } else if (auto* select = dynamic_cast<SettingsRowSelect<int>*>(row)) {
    choose(*select->dropdown(), c.option);
  }
  EXPECT_EQ(device().setting(c.setting), c.sent);
}

// Index and value part ways in the auto power off rows: the first option sends 1 and the second 0.
// Mixer control counts the other way round from USB mix minus, as 0 is on for the former and off
// for the latter. MIDI channels are held from 0, so channel sixteen is 15.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPanelClick,
    ::testing::Values(
        ClickCase{"BatteryLithium", DeviceType::mirel, Id::batteryType, ParameterType::batteryType, 0, 2, 2},
        ClickCase{"AutoPowerOffTenHoursWhileNeverSendsOne", DeviceType::mirel, Id::autoPowerOff,
                  ParameterType::autoPowerOff, 0, 0, 1},
        ClickCase{"AutoPowerOffNeverWhileTenHoursSendsZero", DeviceType::mirel, Id::autoPowerOff,
                  ParameterType::autoPowerOff, 1, 1, 0},
        ClickCase{"RecorderModeMaster", DeviceType::mirel, Id::recorderMode, ParameterType::recorderMode, 0, 1, 1},
        ClickCase{"MidiOutThru", DeviceType::mirel, Id::midiOutMode, ParameterType::midiOutMode, 0, 1, 1},
        ClickCase{"MixerControlOnTurnsOffWithOne", DeviceType::mirel, Id::mixerControlViaMidi,
                  ParameterType::mixerControlViaMidi, 0, 0, 1},
        ClickCase{"UsbMixMinusOffTurnsOnWithOne", DeviceType::mirelMax, Id::usbMixMinus, ParameterType::usbMixMinus,
                  0, 0, 1},
        ClickCase{"MidiChannelSixteenSendsFifteen", DeviceType::mirel, Id::midiChannel, ParameterType::midiChannel, 0,
                  15, 15},
        ClickCase{"SubOutPostMasterFaderSendsTwo", DeviceType::mirelMax, Id::subOutPoint, ParameterType::subOutPoint,
                  0, 2, 2},
        ClickCase{"MonitorPointWithComp", DeviceType::mirelMax, Id::monitorPoint, ParameterType::monitorPoint, 0, 1,
                  1}),
    test_support::RowName());

// --- the audio interface mode asks first ----------------------------------------------

struct AudioIfCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const AudioIfCase& c) { return out << c.name; }
  bool byKey;    // Right on the focused selector, else a click on MULTI TRACK
  bool confirm;  // "Switch", else "Cancel"
};

// The question must come up for a click and for a key alike, so both ways are crossed with both
// answers.
class SettingsAudioIfMode : public SettingsTest, public ::testing::WithParamInterface<AudioIfCase> {};

TEST_P(SettingsAudioIfMode, AsksBeforeTheDeviceRestartsItsUsbAudioAndCancelLeavesEverythingAsItWas) {
  const AudioIfCase& c = GetParam();
  start(DeviceType::mirelMax);
  auto& interruption = rig.get<providers::AudioIfModeInterruptionService>();
  AppImageToggleButton* toggle = row<SettingsRowToggleButton>(Id::audioIfMode).toggle();
  const int before = device().setting(ParameterType::usbAudioIFMode);
  const int shown = before != 0 ? 0 : 1;  // stereo mix is 1 (any non-zero value), multi track 0
  ASSERT_EQ(toggle->selectedIndex(), shown);
  // Selector index and device value run in opposite directions. With stereo mix the device holds a
  // non-zero value and index 0 is selected, so the other index is 1, multi track, which the device
  // holds as 0.
  const int other = 1 - shown;
  // Later checks for an empty list of messages count from here, after connecting and start-up.
  rig.midi.clearTraffic();

  if (c.byKey) {
    toggle->setFocus(Qt::TabFocusReason);
    // The arrow points towards the option that is not selected; the other arrow would have nowhere
    // to go on a selector with two options.
    QTest::keyClick(toggle, other == 1 ? Qt::Key_Right : Qt::Key_Left);
    advance(200);
  } else {
    // The middle of the other half: three quarters of the width for index 1 and one quarter for
    // index 0.
    click(*toggle, QPoint(toggle->width() * (2 * other + 1) / 4, 14));
  }
  ASSERT_EQ(dialogs->count(), 1) << "a question, not a restart";
  auto* question = dynamic_cast<MessageDialog*>(dialogs->top());
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->title().toStdString(), other == 1 ? "Switch to Multi Track?" : "Switch to Stereo Mix?");
  EXPECT_EQ(question->message().toStdString(),
            "Switching the audio interface mode restarts the Mirel's USB audio:\n"
            "recording software using it loses it for a few seconds.");
  EXPECT_TRUE(rig.midi.sentHex().empty()) << "nothing sent while the user decides";

  // The buttons are told apart by their text, so a changed caption fails at the ASSERT below and
  // not at a null dereference.
  QAbstractButton* answer = nullptr;
  for (auto* button : question->findChildren<QAbstractButton*>())
    if (button->text() == (c.confirm ? "Switch" : "Cancel")) answer = button;
  ASSERT_NE(answer, nullptr);
  click(*answer, centreOf(*answer));
  EXPECT_EQ(dialogs->count(), 0);
  // After "Switch" the device holds the value of the option asked for: index 0 is 1 and index 1 is
  // 0. After "Cancel" it still holds the exact value read at the start.
  EXPECT_EQ(device().setting(ParameterType::usbAudioIFMode), c.confirm ? (other == 0 ? 1 : 0) : before);
  EXPECT_EQ(interruption.isInterrupted().value(), c.confirm) << "the screen waits for the restart only when it comes";
  if (!c.confirm) {
    // Cancelling must not even send the old mode again. The selector, which the user has already
    // operated, has to show the old mode too.
    EXPECT_TRUE(rig.midi.sentHex().empty());
    EXPECT_EQ(toggle->selectedIndex(), shown) << "the selector still shows the mode as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsAudioIfMode,
                         ::testing::Values(AudioIfCase{"ClickThenSwitch", false, true},
                                           AudioIfCase{"ClickThenCancel", false, false},
                                           AudioIfCase{"KeyThenSwitch", true, true},
                                           AudioIfCase{"KeyThenCancel", true, false}),
                         test_support::RowName());

// --- texts -------------------------------------------------------------------------------

TEST_F(SettingsTest, TextsWaitForTheDeviceThenShowItsClockAndCard) {
  // With no device the rows show placeholders that keep the form of the later texts.
  start(std::nullopt);
  EXPECT_EQ(text(Id::dateTime), "---- / -- / --     --:--:--");
  EXPECT_EQ(text(Id::sdCard), "-- GB / -- GB Used");
  EXPECT_EQ(text(Id::remainingRecTime), "--:--:--");

  // The services are already running here, so the device is unplugged and plugged in again to give
  // them a connection to react to.
  rig.midi.addDevice();
  rig.midi.unplug();
  rig.midi.replug();
  auto& init = rig.get<providers::DeviceInitializationService>();
  for (int waited = 0; waited < 30'000 && !init.isInitialized().value(); waited += 100) advance(100);
  advance(1000);  // the clock shows a second after the device has it
  // The expected text comes from the rig's clock, which moves with the same virtual time as the
  // device, so the two can be compared exactly.
  EXPECT_EQ(text(Id::dateTime), rig.clock.now().toDisplayText());
  // A copy of the text, to compare with the one shown a second later.
  const std::string shown = text(Id::dateTime);
  advance(1000);
  EXPECT_NE(text(Id::dateTime), shown) << "the clock runs";
  EXPECT_EQ(text(Id::sdCard), "2.00 GB / 29.7 GB Used");
  EXPECT_EQ(text(Id::remainingRecTime), "7:10:32");
}

TEST_F(SettingsTest, ADeviceChangeShowsAtOnceAlsoInAnOpenMenu) {
  start(DeviceType::mirel);
  auto& channel = *row<SettingsRowSelect<int>>(Id::midiChannel).dropdown();
  // The menu is opened before the device changes, so that the update has to reach an open menu as
  // well as the closed rows.
  click(channel, centreOf(channel));
  ASSERT_TRUE(channel.isMenuOpen());

  // These changes are made on the device itself, as if by its own controls. An empty result means
  // that the device accepted the value.
  ASSERT_EQ(device().set(ParameterType::batteryType, std::nullopt, 2), std::nullopt);
  ASSERT_EQ(device().set(ParameterType::mixerControlViaMidi, std::nullopt, 1), std::nullopt);
  ASSERT_EQ(device().set(ParameterType::midiChannel, std::nullopt, 5), std::nullopt);
  advance(100);
  EXPECT_EQ(row<SettingsRowToggleButton>(Id::batteryType).toggle()->selectedIndex(), 2);
  // Mixer control is off at 1, so the switch shows the opposite of the number.
  EXPECT_FALSE(row<SettingsRowSwitch>(Id::mixerControlViaMidi).appSwitch()->value());
  EXPECT_TRUE(channel.isMenuOpen()) << "the user's menu stays open";
  // The device value 5 is the sixth channel. The face and the open menu's checked row, which
  // counts from 0, must both follow.
  EXPECT_EQ(channel.shownFaceText(), "CH 6");
  EXPECT_EQ(channel.menuCheckedRow(), 5u);

  // The card's row has a text of its own for a missing card and for one that cannot be used,
  // instead of sizes.
  ASSERT_EQ(device().removeCard(), std::nullopt);
  advance(500);
  EXPECT_EQ(text(Id::sdCard), "No SD Card");
  ASSERT_EQ(device().insertCard(sim::CardKind::invalid), std::nullopt);
  advance(500);
  EXPECT_EQ(text(Id::sdCard), "Invalid SD Card");
}

// --- buttons -----------------------------------------------------------------------------

struct DialogCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const DialogCase& c) { return out << c.name; }
  DeviceType model;
  Id row;
  // A function instead of a type, because the dialogs are different classes and a test parameter
  // can hold only a value.
  bool (*opened)(const QWidget* top);
};

class SettingsPanelEditButton : public SettingsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SettingsPanelEditButton, OpensItsDialog) {
  start(GetParam().model);
  auto& button = *row<SettingsRowButton>(GetParam().row).button();
  click(button, centreOf(button));
  // Stops the test if no dialog opened, before the top one is looked at.
  ASSERT_EQ(dialogs->count(), 1);
  EXPECT_TRUE(GetParam().opened(dialogs->top()));
}

template <class D>
bool isA(const QWidget* top) {
  // A pointer cast gives null for a dialog of another class, and for a null pointer too, so both
  // count as a wrong dialog.
  return dynamic_cast<const D*>(top) != nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPanelEditButton,
    ::testing::Values(DialogCase{"EffectParameter", DeviceType::mirel, Id::effectParameter, isA<EffectParameterDialog>},
                      DialogCase{"AuxSendPoint", DeviceType::mirel, Id::auxSendPoint, isA<AuxSendPointDialog>},
                      DialogCase{"MidiCcMapping", DeviceType::mirel, Id::midiCcMapping, isA<MidiCCMappingDialog>},
                      DialogCase{"AuxSendPointOnAMax", DeviceType::mirelMax, Id::auxSendPoint,
                                 isA<AuxSendPointDialog>}),
    test_support::RowName());

struct AskCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const AskCase& c) { return out << c.name; }
  Id row;
  // The expected answer is either this question or the time estimate below. In the cases listed
  // exactly one of the two is set.
  std::optional<int> question;  // the device error that asks the user
  bool estimate;                // the device tells the full test's time instead
};

class SettingsPanelActionButton : public SettingsTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(SettingsPanelActionButton, AsksTheDeviceWhichAnswersWithItsQuestion) {
  start(DeviceType::mirel);
  std::vector<int> questions;
  int estimates = 0;
  // Both listeners are in place before the click, so an answer that comes during click()'s 200 ms
  // is not missed. Listening to both also catches an answer of the wrong kind.
  auto e = rig.get<providers::DeviceErrorService>().onReceived().listen(
      [&](const providers::DeviceError& error) { questions.push_back(error.errorType); });
  auto t = rig.get<providers::SdCardTestService>().onTime().listen(
      [&](const providers::SdCardTestTime&) { ++estimates; });
  auto& button = *row<SettingsRowButton>(GetParam().row).button();
  click(button, centreOf(button));
  // Without an expected question the list must be empty, so an unexpected device error fails the
  // full test's case, and a question that arrives twice fails the others.
  EXPECT_EQ(questions, GetParam().question ? std::vector<int>{*GetParam().question} : std::vector<int>{});
  EXPECT_EQ(estimates, GetParam().estimate ? 1 : 0);
  EXPECT_EQ(dialogs->count(), 0) << "the main screen opens what follows, not the panel";
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsPanelActionButton,
                         ::testing::Values(AskCase{"SdCardQuickTest", Id::sdCardQuickTest, 14, false},
                                           AskCase{"SdCardFullTest", Id::sdCardFullTest, std::nullopt, true},
                                           AskCase{"ResetAllSettings", Id::resetAllSettings, 3, false}),
                         test_support::RowName());

}  // namespace
}  // namespace ui
