// The controls on the keyboard: Tab reaches them in reading order, their keys report
// through the same callbacks as a click or a drag, the focus mark shows only to keyboard
// users, and assistive tools learn each control's role, name and value.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_dropdown.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/backdrop.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/settings_row.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using constants::AppImages;

// Each value equals its position in the list, so a reported value also tells which entry was
// chosen.
const std::vector<AppDropdownMenuItem<int>> playModes = {{"One-shot", 0}, {"Loop", 1}, {"Hold", 2}};

// Tests add their controls to one column, then call show, and only then set the focus and press
// keys. The order of the add calls is also the order in which Tab is expected to move.
class KeyboardTest : public ui_test::WidgetTest {
 protected:
  // Returns the pointer with its own type, so a test can build, place and keep a control in one
  // line. The layout makes the widget a child of window, which deletes it; tests must not.
  template <class W>
  W* add(W* widget) {
    layout->addWidget(widget);
    return widget;
  }
  void show() {
    showActive(window);
    // Showing the window leaves events in the queue. They are delivered here so that they do not
    // arrive in the middle of a test's first steps.
    QCoreApplication::sendPostedEvents();
  }
  // A key pressed on whatever has the focus, as the window system delivers it.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    // The key goes to the native window and not to a widget, so it takes the usual way to the
    // focused control and Tab can move the focus. That window exists only after show, so calling
    // this earlier would pass a null handle.
    QTest::keyClick(window.windowHandle(), k, modifiers);
    flushDeletes();
  }
  static std::string accessibleText(QWidget& widget, QAccessible::Text text) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    return iface == nullptr ? "<none>" : iface->text(text).toStdString();
  }
  static QAccessible::Role role(QWidget& widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    return iface == nullptr ? QAccessible::NoRole : iface->role();
  }

  QWidget window;
  // Built on window in its initializer, so it must stay declared after it. The window owns the
  // layout.
  QVBoxLayout* layout = new QVBoxLayout(&window);
};

TEST_F(KeyboardTest, TabStopsAreTheShownEnabledControlsInTheOrderTheyWereAdded) {
  auto* first = add(new AppImageButton(std::string(AppImages::editBtnOff)));
  add(new AssetImage(std::string(AppImages::batteryTypeLabel)));  // a label takes no focus
  auto* hiddenBox = add(new QWidget);
  // The switch itself is never hidden, only the box around it. Tab stops must therefore depend on
  // whether a control is really visible and not just on its own flag.
  auto* hidden = new AppSwitch(false, nullptr, hiddenBox);
  hiddenBox->hide();
  auto* disabled = add(new AppImageButton(std::string(AppImages::resetBtnOff)));
  disabled->setIsDisabled(true);
  auto* nestedBox = add(new QWidget);
  // Sits one level down in a box, yet has to come at the box's place in the column, between first
  // and last.
  auto* nested = new AppSwitch(false, nullptr, nestedBox);
  auto* last = add(new AppImageToggleButton({std::string(AppImages::midiOutModeOut)}, 290, 0, nullptr));
  show();
  EXPECT_EQ(tabStops(window), (std::vector<QWidget*>{first, nested, last}));
  (void)hidden;

  // Starts from a known stop. Forward the focus goes first, nested, last and round to first; one
  // step back from there lands on last.
  first->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(moveFocusWithin(window, true));
  EXPECT_TRUE(nested->hasFocus());
  moveFocusWithin(window, true);
  moveFocusWithin(window, true);
  EXPECT_TRUE(first->hasFocus()) << "Tab goes round";
  moveFocusWithin(window, false);
  EXPECT_TRUE(last->hasFocus()) << "and so does Shift+Tab";
}

TEST_F(KeyboardTest, ADimmedBackdropKeepsTheKeyboardOut) {
  auto* content = new QWidget;
  auto* inside = new AppSwitch(false, nullptr, content);
  auto* backdrop = add(new Backdrop(false, content));
  auto* outside = add(new AppImageButton(std::string(AppImages::editBtnOff)));
  show();
  // The focus has to be inside before the backdrop is blocked, or the check that it is lost would
  // pass without showing anything.
  inside->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(inside->hasFocus());
  // Blocking does two things here: it takes the focus from the control inside and removes that
  // control from the tab stops. Unblocking brings the tab stop back in its old place before
  // outside.
  backdrop->setBlocked(true);
  EXPECT_FALSE(inside->hasFocus()) << "the control gives up the focus";
  EXPECT_EQ(tabStops(window), std::vector<QWidget*>{outside});
  backdrop->setBlocked(false);
  EXPECT_EQ(tabStops(window), (std::vector<QWidget*>{inside, outside}));
}

TEST_F(KeyboardTest, ButtonsAndSwitchesPressWithSpaceAndEnterLikeAClick) {
  int buttonTaps = 0;
  int switchTaps = 0;
  AppImageButtonOptions options;
  options.onTap = [&] { ++buttonTaps; };
  auto* button = add(new AppImageButton(std::string(AppImages::editBtnOff), options));
  auto* appSwitch = add(new AppSwitch(true, [&] { ++switchTaps; }));
  show();
  EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus) << "Tab reaches it and a click gives it the focus";
  button->setFocus(Qt::TabFocusReason);
  key(Qt::Key_Space);
  key(Qt::Key_Return);
  EXPECT_EQ(buttonTaps, 2);
  // Tab moves from the button to the switch through the window's own key handling, so this also
  // checks that the two are neighbours in the tab order.
  key(Qt::Key_Tab);
  ASSERT_TRUE(appSwitch->hasFocus());
  key(Qt::Key_Space);
  // Qt has one code for the main Enter key, Key_Return, and another for the keypad, Key_Enter. The
  // button is tested with the first and the switch with the second.
  key(Qt::Key_Enter);
  EXPECT_EQ(switchTaps, 2);
  EXPECT_TRUE(appSwitch->value()) << "the owner sets the new value";
  EXPECT_TRUE(appSwitch->isChecked());
  // The owner's setValue must also reach isChecked, because accessibility reads the checked state;
  // if only the drawn value changed, a screen reader would still announce the switch as on.
  appSwitch->setValue(false);
  EXPECT_FALSE(appSwitch->isChecked()) << "assistive tools see what the owner set";
}

TEST_F(KeyboardTest, ArrowKeysStepASegmentedSelectorAsAClickOnTheOptionBeside) {
  std::vector<int> reported;
  auto* toggle = add(new AppImageToggleButton({std::string(AppImages::battTypeAlkaline),
                                               std::string(AppImages::battTypeNiMh),
                                               std::string(AppImages::battTypeLithium)},
                                              290, 1, [&](int i) { reported.push_back(i); }));
  show();
  toggle->setFocus(Qt::TabFocusReason);
  // Each key counts from the unchanged index 1: Right and Down give 2, Left and Up give 0, Home
  // gives 0 and End gives 2. A selector that moved by itself would report nothing for Down, being
  // at the end already.
  for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Home, Qt::Key_End}) key(k);
  EXPECT_EQ(reported, (std::vector<int>{2, 2, 0, 0, 0, 2})) << "the selector waits for its owner's new index";
  reported.clear();
  // At the last option Right has nowhere to go and End is already there, so neither calls back.
  // The callback means a change is wanted, and reporting 2 again would send the owner a change to
  // the same value.
  toggle->setSelectedIndex(2);
  key(Qt::Key_Right);
  key(Qt::Key_End);
  EXPECT_TRUE(reported.empty()) << "nothing at the end";
  // With -1 no option is shown. Left points from the right end, so it takes the last of three
  // options, index 2.
  toggle->setSelectedIndex(-1);
  key(Qt::Key_Left);
  EXPECT_EQ(reported, std::vector<int>{2}) << "from no option the key starts at its end";
}

TEST_F(KeyboardTest, UpAndDownChooseADropDownsEntryAsTheMenuDoes) {
  std::vector<int> selected;
  DropdownMenuController controller;
  auto* dropdown = add(new AppDropdown<int>(controller, 1, playModes, [&](const int& v) { selected.push_back(v); }));
  show();
  dropdown->setFocus(Qt::TabFocusReason);
  // All four keys count from value 1 at position 1: Down gives 2, Up and Home give 0, End gives 2.
  // They choose directly and leave the menu closed.
  for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End}) key(k);
  EXPECT_EQ(selected, (std::vector<int>{2, 0, 0, 2}));
  EXPECT_EQ(dropdown->shownFaceText(), "Loop") << "the owner sets the new value";
  EXPECT_FALSE(dropdown->isMenuOpen());

  selected.clear();
  // No entry has the value 7, so there is no position to step from and Down enters the list at its
  // start.
  dropdown->setValue(7);
  key(Qt::Key_Down);
  EXPECT_EQ(selected, std::vector<int>{0}) << "from no matching entry Down takes the first";

  key(Qt::Key_Space);
  EXPECT_TRUE(dropdown->isMenuOpen());
  // Closed between the two ways of opening it; otherwise the check after Alt+Down would still see
  // the menu that Space opened. The Alt modifier is what separates opening from a plain Down,
  // which chooses an entry.
  dropdown->closeMenu();
  key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(dropdown->isMenuOpen());
  // controller is a local and ends with the test body, while the dropdown lives on in the
  // fixture's window, so the menu is closed first.
  dropdown->closeMenu();
}

TEST_F(KeyboardTest, ADropDownOfOwnMenuElementsHasNothingToStepThrough) {
  std::vector<int> selected;
  DropdownMenuController controller;
  AppDropdownOptions options;
  // The menu is described by a function that builds a label when called, not by entries with
  // values. With an empty entry list Down and End have no target and must not call back.
  options.menuChildren = {[] { return new QLabel("No files are assigned to this pad."); }};
  auto* dropdown =
      add(new AppDropdown<int>(controller, std::nullopt, {}, [&](const int& v) { selected.push_back(v); }, options));
  show();
  dropdown->setFocus(Qt::TabFocusReason);
  key(Qt::Key_Down);
  key(Qt::Key_End);
  EXPECT_TRUE(selected.empty());
}

// A dial with one text field, whose two callbacks are recorded in separate lists so that a test
// can tell a stepped value from a typed one.
class DialKeyboardTest : public KeyboardTest {
 protected:
  // The callbacks only record and never give the dial a new value, so each key in a test starts
  // from 17 again. The focus goes to the text field inside the dial, since that is the widget that
  // receives the keys.
  void SetUp() override {
    AppDialConfig c;
    c.value = 17;
    c.min = 0;
    c.max = 100;
    c.text = "17";
    // Three digits are just enough for the maximum of 100. The rules limit what can be typed, not
    // the value range: 999 would pass them.
    c.inputRules = {digitsOnly(), maxLength(3)};
    c.onSubmitted = [this](const std::string& text) { submitted.push_back(text); };
    c.onChanged = [this](int v) { changed.push_back(v); };
    dial = add(new AppDial(c, new QLabel("DECAY")));
    show();
    dial->textField()->setFocus(Qt::TabFocusReason);
  }

  AppDial* dial = nullptr;
  std::vector<std::string> submitted;
  std::vector<int> changed;
};

TEST_F(DialKeyboardTest, KeysReportTheValueThroughTheDragsCallback) {
  // Up and Right give 18, Down and Left 16. A page is a tenth of the range, 100 / 10 = 10, so 27
  // and 7. Home and End give the bounds 0 and 100.
  for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_PageDown,
                          Qt::Key_Home, Qt::Key_End})
    key(k);
  EXPECT_EQ(changed, (std::vector<int>{18, 18, 16, 16, 27, 7, 0, 100})) << "each from the owner's value, 17";
  // Stepping must neither open the editor nor go through the submitted text, which would give the
  // owner a second report for the same key.
  EXPECT_TRUE(submitted.empty());
  EXPECT_FALSE(dial->isEditing());
  EXPECT_EQ(dial->textField()->text(), "17");
}

TEST_F(DialKeyboardTest, EnterEditsAndSubmitsWhatWasTypedAndEscapeAbandonsIt) {
  key(Qt::Key_Return);
  ASSERT_TRUE(dial->isEditing()) << "Enter starts editing, as a double click does";
  EXPECT_EQ(dial->textField()->selectedText(), "17") << "typing replaces the value";
  QTest::keyClicks(dial->textField(), "42");
  // The same key steps the value when the field is not being edited. Here it must leave changed
  // empty, or moving in the text would alter the device value before anything is submitted.
  key(Qt::Key_Up);
  EXPECT_TRUE(changed.empty()) << "while editing the arrows belong to the text";
  key(Qt::Key_Return);
  EXPECT_FALSE(dial->isEditing());
  // F2 is a second way into editing. The value is still 17, since the owner never took over the
  // submitted 42.
  key(Qt::Key_F2);
  ASSERT_TRUE(dial->isEditing());
  QTest::keyClicks(dial->textField(), "99");
  key(Qt::Key_Escape);
  EXPECT_FALSE(dial->isEditing());
  // Escape still submits, but with the text from before the edit: the first round gives 42, the
  // second gives 17 and not 99. An owner therefore hears about the end of an abandoned edit as
  // well.
  EXPECT_EQ(submitted, (std::vector<std::string>{"42", "17"}));
  EXPECT_TRUE(dial->textField()->hasFocus()) << "the field keeps the focus";
}

TEST_F(DialKeyboardTest, TheFocusMarkShowsOnlyAfterAKey) {
  QWidget& field = *dial->textField();
  // The point lies in the window's corner, away from the dial, so the click changes the kind of
  // input without moving the focus. The focus is then asserted, as a field without it would show
  // no mark anyway.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
  ASSERT_TRUE(field.hasFocus());
  EXPECT_FALSE(showsFocus(field)) << "a mouse user sees no mark";
  // Shift changes no value and moves no focus, so the mark can appear only because a key was used.
  // The next click must take it away again.
  key(Qt::Key_Shift);
  EXPECT_TRUE(showsFocus(field));
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_FALSE(showsFocus(field));
}

TEST_F(KeyboardTest, AssistiveToolsLearnEachControlsRoleNameAndValue) {
  DropdownMenuController controller;
  // Index 1 selects the second image, so the value reads THRU. The control has no text of its own:
  // its name comes from the row's label, and its value from the words printed on the selected
  // image.
  auto* toggleRow = add(new SettingsRowToggleButton(
      {std::string(AppImages::midiOutModeOut), std::string(AppImages::midiOutModeThru)},
      std::string(AppImages::midiOutModeLabel), nullptr, 1));
  auto* buttonRow = add(new SettingsRowButton(std::string(AppImages::editBtnOff),
                                              std::string(AppImages::effectParameterLabel), nullptr));
  auto* textRow = add(new SettingsRowText(std::string(AppImages::remainRecTimeLabel), "01:23:45"));
  auto* switchRow = add(new SettingsRowSwitch(std::string(AppImages::usbMixMinusLabel), new AppSwitch(true, nullptr)));
  auto* dropdown = add(new AppDropdown<int>(controller, 2, playModes, nullptr));
  auto* icon = add(new AssetImage(std::string(AppImages::illegalDeviceIcon)));
  AppImageButtonOptions transferOptions;
  transferOptions.activeImage = std::string(AppImages::fileTransferButtonOn);
  auto* transfer = add(new AppImageButton(std::string(AppImages::fileTransferButtonOff), transferOptions));
  show();

  EXPECT_EQ(accessibleText(*toggleRow->label(), QAccessible::Name), "MIDI OUT MODE") << "a label reads its print";
  EXPECT_EQ(role(*toggleRow->label()), QAccessible::StaticText);
  EXPECT_EQ(accessibleText(*toggleRow->toggle(), QAccessible::Name), "MIDI OUT MODE");
  EXPECT_EQ(role(*toggleRow->toggle()), QAccessible::ComboBox);
  EXPECT_EQ(accessibleText(*toggleRow->toggle(), QAccessible::Value), "THRU");
  // The value must follow the index after construction too; a text fixed when the row was built
  // would still read THRU.
  toggleRow->toggle()->setSelectedIndex(0);
  EXPECT_EQ(accessibleText(*toggleRow->toggle(), QAccessible::Value), "OUT");

  // The row's label gives the button its name, because "EDIT" alone would not say what is edited.
  // The button's own caption is kept as the description.
  EXPECT_EQ(accessibleText(*buttonRow->button(), QAccessible::Name), "EFFECT PARAMETER");
  EXPECT_EQ(accessibleText(*buttonRow->button(), QAccessible::Description), "EDIT") << "its own caption";
  EXPECT_EQ(role(*buttonRow->button()), QAccessible::Button);

  EXPECT_EQ(accessibleText(*textRow->textCells(), QAccessible::Name), "REMAINING REC TIME");
  EXPECT_EQ(accessibleText(*textRow->textCells(), QAccessible::Value), "01:23:45");

  EXPECT_EQ(accessibleText(*switchRow->appSwitch(), QAccessible::Name), "USB MIX-MINUS");
  // The checked state is neither a text nor a role, so the helpers do not cover it. The interface
  // is asserted first because the next line dereferences it.
  QAccessibleInterface* switchIface = QAccessible::queryAccessibleInterface(switchRow->appSwitch());
  ASSERT_NE(switchIface, nullptr);
  EXPECT_TRUE(switchIface->state().checked);

  EXPECT_EQ(role(*dropdown), QAccessible::ComboBox);
  EXPECT_EQ(accessibleText(*dropdown, QAccessible::Value), "Hold");

  EXPECT_EQ(role(*icon), QAccessible::Graphic) << "a picture without text";
  EXPECT_EQ(accessibleText(*icon, QAccessible::Name), "");

  // No row label stands beside this button, so its own image gives the name. The active image
  // carries other words, and the name has to change together with the picture.
  EXPECT_EQ(accessibleText(*transfer, QAccessible::Name), "FILE TRANSFER");
  transfer->setIsActive(true);
  EXPECT_EQ(accessibleText(*transfer, QAccessible::Name), "EXIT FILE TRANSFER") << "the caption shown";
}

}  // namespace
}  // namespace ui
