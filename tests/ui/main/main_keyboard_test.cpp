// The whole window on the keyboard and to assistive tools, over the service graph and
// the simulated device on virtual time: the order Tab goes in, what keys send to the
// device, the dialogs' Enter and Escape, and a walk of the window's accessibility tree
// that finds every control and every printed label named by its visible text.

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <ostream>
#include <set>

#include "constants/app_images.h"
#include "providers/graph/service_graph.h"
#include "support/graph/service_rig.h"
#include "ui/main/main.h"
#include "ui/main/main_content.h"
#include "ui/settings/settings.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/settings_row.h"
#include "ui/shared/text_label.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sound_pad/sound_pad_button.h"
#include "ui/sound_pad/sound_pad_row.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using parameter::ParameterType;

class MainKeyboardTest : public ui_test::WidgetTest {
 protected:
  // The screen in a window 1280 x 800 as the program builds it, over a simulated device
  // of `model`, run until the device is initialized.
  void start(midi::DeviceType model = midi::DeviceType::mirel) {
    rig.midi.addDevice(test_support::ofModel(model));
    providers::startServices(*rig.services);
    main = std::make_unique<Main>(*rig.services);
    main->resize(1280, 800);
    showActive(*main);
    for (int waited = 0; waited < 30'000 && !main->view().initialized; waited += 100) advance(100);
    ASSERT_TRUE(main->view().initialized) << "the device was not initialized";
    advance(100);
    QCoreApplication::sendPostedEvents();
    rig.midi.clearTraffic();
  }
  void TearDown() override {
    advance(2000);  // what the keys launched finishes before the loop goes
    WidgetTest::TearDown();
  }

  sim::Device& device() { return rig.midi.device().device(); }

  // A key as the window system delivers it, to whatever has the focus; then what it
  // sent reaches the device and its answer the screen.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QCoreApplication::sendPostedEvents();
    QTest::keyClick(main->windowHandle(), k, modifiers);
    flushDeletes();
    advance(50);
    QCoreApplication::sendPostedEvents();
  }
  // What assistive tools call the focused control.
  static std::string focusedName() {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) return "<nothing>";
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    return iface == nullptr ? "<no interface>" : iface->text(QAccessible::Name).toStdString();
  }
  // Tabs `count` times; the names of the controls reached.
  std::vector<std::string> tabs(int count, Qt::Key k = Qt::Key_Tab) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      key(k);
      names.push_back(focusedName());
    }
    return names;
  }
  // Tabs until the control named `name` has the focus.
  void focus(const std::string& name) {
    for (int i = 0; i < 80 && focusedName() != name; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), name);
  }
  // What the sound pad panel offers Tab, pad by pad.
  std::vector<std::string> padStops(bool isMax) const {
    std::vector<std::string> names;
    if (isMax) names.emplace_back("MIDI CLOCK SOURCE");
    for (int pad = 0; pad < 4; ++pad) {
      if (main->content()->soundPad()->row(pad)->button()->takesPresses())
        names.push_back("SOUND PAD " + std::to_string(pad + 1));
      for (const char* name : {"FILE", "PLAY MODE", "LEVEL", "MIDI NOTE"}) names.emplace_back(name);
      if (isMax) names.emplace_back("MIDI CLOCK SYNC");
    }
    return names;
  }

  test_support::ServiceRig rig;
  std::unique_ptr<Main> main;  // goes before the services
};

// --- the order of Tab -----------------------------------------------------------------------

struct OrderCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const OrderCase& c) { return out << c.name; }
  midi::DeviceType model;
  std::vector<std::string> settings;
};

// Each model's settings rows, top to bottom.
const OrderCase kModels[] = {
    OrderCase{"Mirel",
              midi::DeviceType::mirel,
              {"BATTERY TYPE", "AUTO POWER OFF", "RECORDER MODE", "MIXER CONTROL VIA MIDI", "MIDI OUT MODE",
               "MIDI CHANNEL", "EFFECT PARAMETER", "AUX SEND POINT", "MIDI CC MAPPING", "SD CARD QUICK TEST",
               "SD CARD FULL TEST", "RESET ALL SETTINGS"}},
    OrderCase{"MirelMax",
              midi::DeviceType::mirelMax,
              {"BATTERY TYPE", "AUTO POWER OFF", "RECORDER MODE", "AUDIO I/F MODE", "USB MIX-MINUS",
               "MIXER CONTROL VIA MIDI", "MIDI OUT MODE", "MIDI CHANNEL", "EFFECT PARAMETER", "MONITOR POINT",
               "SUB OUT POINT", "AUX SEND POINT", "MIDI CC MAPPING", "RESET ALL SETTINGS"}}};

class MainTabOrder : public MainKeyboardTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MainTabOrder, GoesFromTheHeaderDownTheSettingsThenAlongThePadRowsAndRound) {
  start(GetParam().model);
  // The header's buttons as they stand from left to right.
  std::vector<std::string> expected{"BACKUP", "RESTORE", "MIDI MONITOR", "FILE TRANSFER"};
  expected.insert(expected.end(), GetParam().settings.begin(), GetParam().settings.end());
  const auto pads = padStops(GetParam().model == midi::DeviceType::mirelMax);
  expected.insert(expected.end(), pads.begin(), pads.end());
  ASSERT_TRUE(main->content()->soundPad()->row(0)->button()->takesPresses()) << "pad 1 has its file";

  // Where the focus is when the window opens depends on which controls were enabled while
  // the device was initialized; the round is the same from any of them.
  focus("BACKUP");
  std::vector<std::string> round(expected.begin() + 1, expected.end());
  round.push_back(expected.front());
  EXPECT_EQ(tabs(static_cast<int>(expected.size())), round) << "and back to the header";

  // From the header Shift+Tab goes round to the last pad row, and back up.
  std::vector<std::string> backward(expected.rbegin(), expected.rend() - 1);
  backward.push_back(expected.front());
  EXPECT_EQ(tabs(static_cast<int>(backward.size()), Qt::Key_Backtab), backward);
}

INSTANTIATE_TEST_SUITE_P(
    Models, MainTabOrder,
    ::testing::ValuesIn(kModels),
    [](const ::testing::TestParamInfo<OrderCase>& row) { return std::string(row.param.name); });

TEST_F(MainKeyboardTest, TabPassesTheDimmedBodyWhileTheDeviceIsAway) {
  start();
  focus("BATTERY TYPE");
  rig.midi.unplug();
  advance(2000);
  ASSERT_FALSE(main->view().initialized);
  EXPECT_EQ(focusedName(), "<nothing>") << "the dimmed control gave up the focus";
  EXPECT_EQ(tabs(2), (std::vector<std::string>{"MIDI MONITOR", "MIDI MONITOR"}))
      << "only the MIDI monitor's button: the file transfer and snapshot buttons are disabled too";
}

// --- keys reach the device --------------------------------------------------------------------

struct KeyCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }
  std::string control;
  std::vector<Qt::Key> keys;
  ParameterType setting;
  int expected;
};

class MainKeys : public MainKeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainKeys, SendWhatAClickOnTheSameChoiceSends) {
  start();
  focus(GetParam().control);
  for (const Qt::Key k : GetParam().keys) key(k);
  EXPECT_EQ(device().setting(GetParam().setting), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MainKeys,
    ::testing::Values(
        KeyCase{"BatteryTypeEndThenLeft", "BATTERY TYPE", {Qt::Key_End, Qt::Key_Left}, ParameterType::batteryType, 1},
        KeyCase{"AutoPowerOffNever", "AUTO POWER OFF", {Qt::Key_End}, ParameterType::autoPowerOff, 0},
        KeyCase{"AutoPowerOffTenHours", "AUTO POWER OFF", {Qt::Key_End, Qt::Key_Home}, ParameterType::autoPowerOff, 1},
        KeyCase{"MidiOutModeThru", "MIDI OUT MODE", {Qt::Key_Right}, ParameterType::midiOutMode, 1},
        KeyCase{"MidiChannel16ThenUp", "MIDI CHANNEL", {Qt::Key_End, Qt::Key_Up}, ParameterType::midiChannel, 14}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// Undo and redo from the keyboard reach the edit history, whatever control has the focus.
TEST_F(MainKeyboardTest, CtrlZUndoesTheLastEditAndCtrlShiftZOrCtrlYRedoesIt) {
  start();
  const int before = device().setting(ParameterType::batteryType);
  focus("BATTERY TYPE");
  key(Qt::Key_End);
  key(Qt::Key_Left);  // one step: the two keys came close together
  ASSERT_EQ(device().setting(ParameterType::batteryType), 1);
  ASSERT_NE(before, 1);
  EXPECT_EQ(main->header()->undoButton()->toolTip().toStdString(), "Undo Battery type (Ctrl+Z)");

  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(device().setting(ParameterType::batteryType), before);
  EXPECT_EQ(main->header()->historyText()->wholeText().toStdString(), "Undone: Battery type");
  EXPECT_FALSE(main->header()->undoButton()->isEnabled());
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(device().setting(ParameterType::batteryType), 1);
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(device().setting(ParameterType::batteryType), 1);
  EXPECT_EQ(main->header()->historyText()->wholeText().toStdString(), "Redone: Battery type");
  QAccessibleInterface* undo = QAccessible::queryAccessibleInterface(main->header()->undoButton());
  EXPECT_EQ(undo->text(QAccessible::Name).toStdString(), "UNDO");
  EXPECT_EQ(undo->text(QAccessible::Description).toStdString(), "Battery type");

  // Not while a dialog is open: its own buttons decide.
  focus("EFFECT PARAMETER");
  key(Qt::Key_Return);
  ASSERT_EQ(main->dialogs()->count(), 1);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(device().setting(ParameterType::batteryType), 1);
}

TEST_F(MainKeyboardTest, SpaceOnASwitchSendsTheOtherValue) {
  start();
  const int before = device().setting(ParameterType::mixerControlViaMidi);
  focus("MIXER CONTROL VIA MIDI");
  key(Qt::Key_Space);
  EXPECT_EQ(device().setting(ParameterType::mixerControlViaMidi), before == 0 ? 1 : 0);
}

TEST_F(MainKeyboardTest, HoldingSpaceOnAPadHoldsItUntilTheKeyComesUp) {
  start();
  focus("SOUND PAD 1");
  QTest::keyPress(main->windowHandle(), Qt::Key_Space);
  advance(50);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QApplication::sendEvent(QApplication::focusWidget(), &repeat);  // the key held down
  advance(50);
  QTest::keyRelease(main->windowHandle(), Qt::Key_Space);
  advance(50);
  std::vector<std::string> sent;
  for (const auto& hex : rig.midi.sentHex())
    if (hex.rfind("F0 52 00 00 31 08", 0) == 0) sent.push_back(hex);
  EXPECT_EQ(sent, (std::vector<std::string>{"F0 52 00 00 31 08 00 01 F7", "F0 52 00 00 31 08 00 00 F7"}));
}

TEST_F(MainKeyboardTest, EnterOpensAnEditingDialogWhoseDialsStepWithTheArrowsAndEscapeClosesIt) {
  start();
  const int before = device().efxParams()[0];
  focus("EFFECT PARAMETER");
  key(Qt::Key_Return);
  ASSERT_EQ(main->dialogs()->count(), 1);
  key(Qt::Key_Tab);
  ASSERT_EQ(focusedName(), "DECAY");
  key(before < 100 ? Qt::Key_Up : Qt::Key_Down);
  EXPECT_EQ(device().efxParams()[0], before < 100 ? before + 1 : before - 1);
  key(Qt::Key_Escape);
  EXPECT_EQ(main->dialogs()->count(), 0) << "a dialog with only OK closes with Escape";
  EXPECT_EQ(focusedName(), "EFFECT PARAMETER") << "the focus is back on the row's button";
}

// --- a click moves the focus ------------------------------------------------------------

// A control clicked while the focus was left on the header's Backup button.
struct ClickFocusCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ClickFocusCase& c) { return out << c.name; }
  midi::DeviceType model;
  std::function<QWidget*(Main&)> control;
  QPoint at;           // where in the control, from its top left; (-1, -1) its centre
  bool opensSomething;  // a menu or a dialog, which Escape closes again
};

class MainClickFocus : public MainKeyboardTest, public ::testing::WithParamInterface<ClickFocusCase> {};

TEST_P(MainClickFocus, TheClickedControlTakesTheKeysAndNoHeaderButtonActs) {
  const ClickFocusCase& c = GetParam();
  start(c.model);
  int headerPresses = 0;
  MainHeader& header = *main->header();
  const std::vector<QAbstractButton*> buttons{header.backupButton(), header.restoreButton(), header.undoButton(),
                                              header.redoButton(),   header.monitorButton(), header.fileTransferButton()};
  for (QAbstractButton* button : buttons)
    QObject::connect(button, &QAbstractButton::pressed, [&] { ++headerPresses; });
  focus("BACKUP");

  QWidget* control = c.control(*main);
  ASSERT_NE(control, nullptr);
  const QPoint at = c.at == QPoint(-1, -1) ? control->rect().center() : c.at;
  QCoreApplication::sendPostedEvents();
  QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, inWindow(*control, at));
  flushDeletes();
  advance(200);
  if (c.opensSomething) {
    QWidget* open = QApplication::activePopupWidget();
    if (open != nullptr) {
      QTest::keyClick(open, Qt::Key_Escape);
    } else {
      key(Qt::Key_Escape);
    }
    advance(200);
  }
  EXPECT_EQ(QApplication::focusWidget(), control) << "the focus is on " << focusedName();
  if (!c.opensSomething) {
    key(Qt::Key_Space);
    key(Qt::Key_Return);
  }
  EXPECT_EQ(headerPresses, 0);
  EXPECT_EQ(main->dialogs()->count(), 0);
  EXPECT_EQ(main->monitor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MainClickFocus,
    ::testing::Values(
        ClickFocusCase{"MidiClockSyncMenu", midi::DeviceType::mirelMax,
                       [](Main& m) -> QWidget* {
                         return m.content()->soundPad()->row(0)->selector(PadSetting::midiClockSync);
                       },
                       {-1, -1}, true},
        ClickFocusCase{"MidiChannelMenu", midi::DeviceType::mirel,
                       [](Main& m) -> QWidget* {
                         return m.content()->settings()->row(SettingsRowId::midiChannel)->control();
                       },
                       {-1, -1}, true},
        ClickFocusCase{"BatteryTypeSelector", midi::DeviceType::mirel,
                       [](Main& m) -> QWidget* {
                         return m.content()->settings()->row(SettingsRowId::batteryType)->control();
                       },
                       {250, 14}, false},
        ClickFocusCase{"MixerControlSwitch", midi::DeviceType::mirel,
                       [](Main& m) -> QWidget* {
                         return m.content()->settings()->row(SettingsRowId::mixerControlViaMidi)->control();
                       },
                       {-1, -1}, false},
        ClickFocusCase{"PadButton", midi::DeviceType::mirel,
                       [](Main& m) -> QWidget* { return m.content()->soundPad()->row(0)->button(); }, {-1, -1},
                       false},
        ClickFocusCase{"EditButton", midi::DeviceType::mirel,
                       [](Main& m) -> QWidget* {
                         return m.content()->settings()->row(SettingsRowId::effectParameter)->control();
                       },
                       {-1, -1}, true}),
    [](const ::testing::TestParamInfo<ClickFocusCase>& row) { return std::string(row.param.name); });

TEST_F(MainKeyboardTest, TheFileTransferQuestionTakesEscapeAsCancelAndEnterAsOk) {
  start();
  key(Qt::Key_Tab);
  ASSERT_EQ(focusedName(), "FILE TRANSFER");
  key(Qt::Key_Space);
  ASSERT_EQ(main->dialogs()->count(), 1);
  key(Qt::Key_Escape);
  advance(6000);
  EXPECT_EQ(main->dialogs()->count(), 0);
  EXPECT_EQ(device().setting(ParameterType::sdCardReaderMode), 0);
  key(Qt::Key_Space);
  key(Qt::Key_Return);
  advance(6000);
  EXPECT_EQ(device().setting(ParameterType::sdCardReaderMode), 1);
}

// --- the accessibility tree ----------------------------------------------------------------------

struct Found {
  std::vector<std::string> problems;
  std::set<std::string> labels;  // the names of every printed label met
  int controls = 0;
};

bool isIcon(const AssetImage& image) {
  using constants::AppImages;
  return image.assetPath() == AppImages::illegalDeviceIcon || image.assetPath() == AppImages::fileTransferModeIcon;
}

// Walks the tree under `node` as assistive tools do: every control that Tab reaches has a
// name, every printed label reads its print, and the settings rows' and pad rows'
// controls carry the name of the label printed beside them.
void walk(QAccessibleInterface* node, Found& found) {
  if (node == nullptr || node->state().invisible) return;
  if (auto* widget = qobject_cast<QWidget*>(node->object())) {
    const std::string name = node->text(QAccessible::Name).toStdString();
    const std::string where = widget->metaObject()->className() + std::string(" ") + name;
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()) {
      ++found.controls;
      if (name.empty()) found.problems.push_back("a control without a name under " +
                                                 widget->parentWidget()->accessibleName().toStdString());
    }
    if (const auto* image = dynamic_cast<const AssetImage*>(widget)) {
      if (isIcon(*image)) {
        if (node->role() != QAccessible::Graphic) found.problems.push_back("an icon that is not a graphic");
      } else if (name.empty() || name != assetText(image->assetPath()).toStdString()) {
        found.problems.push_back("a label named \"" + name + "\" for " + image->assetPath());
      } else {
        found.labels.insert(name);
      }
    }
    if (const auto* row = dynamic_cast<const SettingsRow*>(widget);
        row != nullptr && row->control()->accessibleName() != row->label()->accessibleName())
      found.problems.push_back("the control of " + row->label()->accessibleName().toStdString() + " is named " +
                               row->control()->accessibleName().toStdString());
  }
  for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), found);
}

Found walkWindow(QWidget& window) {
  Found found;
  walk(QAccessible::queryAccessibleInterface(&window), found);
  return found;
}

class MainAccessibility : public MainKeyboardTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MainAccessibility, EveryControlAndLabelOfTheWindowIsNamedByItsVisibleText) {
  start(GetParam().model);
  const Found found = walkWindow(*main);
  EXPECT_EQ(found.problems, std::vector<std::string>{});
  // The header's file transfer, backup, restore and MIDI monitor buttons (undo and redo
  // are disabled: nothing was edited yet).
  EXPECT_EQ(found.controls, 4 + static_cast<int>(GetParam().settings.size() +
                                                 padStops(GetParam().model == midi::DeviceType::mirelMax).size()));
  for (const char* label : {"TOLVANE MIREL", "EDITOR", "CONNECTED", "SETTINGS", "DATE / TIME", "SD CARD",
                                   "REMAINING REC TIME", "SOUND PAD", "FILE", "PLAY MODE", "LEVEL", "MIDI NOTE",
                                   "HALDEN"})
    EXPECT_TRUE(found.labels.count(label)) << label;
  for (const auto& name : GetParam().settings) EXPECT_TRUE(found.labels.count(name)) << name;

  // The pad rows' selectors carry the label above them and their pad.
  SoundPadRow& row = *main->content()->soundPad()->row(2);
  EXPECT_EQ(row.selector(PadSetting::level)->accessibleName(), "LEVEL");
  EXPECT_EQ(row.selector(PadSetting::level)->accessibleDescription(), "SOUND PAD 3");
}

INSTANTIATE_TEST_SUITE_P(
    Models, MainAccessibility,
    ::testing::ValuesIn(kModels),
    [](const ::testing::TestParamInfo<OrderCase>& row) { return std::string(row.param.name); });

struct DialogCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const DialogCase& c) { return out << c.name; }
  std::string button;                 // the settings row that opens it; empty: a device error
  int errorType;                      // the device error that opens it otherwise
  std::string dialogName;             // what assistive tools call the dialog
  std::vector<std::string> firstTabs;  // the controls Tab reaches first in it
};

class DialogAccessibility : public MainKeyboardTest, public ::testing::WithParamInterface<DialogCase> {};

// Each dialog holds the keyboard: Tab goes round its own controls, all named; the window
// under it is no longer walked into.
TEST_P(DialogAccessibility, EveryControlOfTheDialogIsNamedAndTabStaysInIt) {
  start();
  if (GetParam().button.empty()) {
    device().raiseError(GetParam().errorType);
    advance(50);
  } else {
    focus(GetParam().button);
    key(Qt::Key_Return);
  }
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(main->dialogs()->count(), 1);
  QWidget* dialog = main->dialogs()->top();
  EXPECT_EQ(dialog->accessibleName().toStdString(), GetParam().dialogName);
  const Found found = walkWindow(*dialog);
  EXPECT_EQ(found.problems, std::vector<std::string>{});
  EXPECT_GT(found.controls, 0);
  EXPECT_EQ(tabs(static_cast<int>(GetParam().firstTabs.size())), GetParam().firstTabs);
  for (int i = 0; i < found.controls; ++i) {
    key(Qt::Key_Tab);
    ASSERT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "Tab left the dialog after " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogAccessibility,
    ::testing::Values(
        DialogCase{"AuxSendPoint", "AUX SEND POINT", 0, "AUX SEND POINT", {"CH1", "CH2"}},
        DialogCase{"EffectParameter", "EFFECT PARAMETER", 0, "EFFECT PARAMETER", {"DECAY", "TONE", "DECAY"}},
        DialogCase{"MidiCcMapping", "MIDI CC MAPPING", 0, "MIDI PARAMETER MAPPING", {"CH 1", "CH 2"}},
        DialogCase{"Error", "", 0, "Now Recording", {"OK", "OK"}},
        DialogCase{"SdCardQuickTest", "", 14, "SD Card Quick Test", {"Execute", "Cancel", "Execute"}}),
    [](const ::testing::TestParamInfo<DialogCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ui
