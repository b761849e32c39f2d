/*
 * Checks a drop-down's face, its menu and a variant that closes itself on values from a stream.
 * make() puts a drop-down into the window and ties it to the fixture's shared `controller`,
 * through which a test can open the menu without a click; chosen values collect in `selected`.
 * Choosing a row only reports it, so the face and the checked row follow setValue() alone. Menu
 * rows are found by position, which works only while the menu is open. The self-closing variant is
 * built directly, and its tests call runLoop() to have stream values delivered.
 */
#include "ui/shared/app_dropdown.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/subjects.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

const std::vector<AppDropdownMenuItem<int>> playModes = {{"One-shot", 0}, {"Loop", 1}, {"Hold", 2}};

class AppDropdownTest : public ui_test::WidgetTest {
 protected:
  // Each drop-down made here shares the one controller. The test that calls this twice looks only
  // at the faces and opens no menu.
  AppDropdown<int>* make(std::optional<int> value, std::vector<AppDropdownMenuItem<int>> items,
                         AppDropdownOptions options = {}) {
    auto* dropdown = new AppDropdown<int>(controller, value, std::move(items),
                                          [this](const int& v) { selected.push_back(v); }, std::move(options));
    layout->addWidget(dropdown);
    showActive(window);
    return dropdown;
  }
  // The widget at row `i` of the open menu (rows are 28 high under a 4-pixel inset).
  static QWidget* rowAt(const DropdownBase& dropdown, int i) {
    // The point is the middle of a row: for row 2, y is 4 + 56 + 14 = 74. It is measured in the
    // menu and not in its scrolled content, so `i` counts from the top of what is in view. A
    // closed menu or a point with no child gives null, which callers check before using the row.
    QWidget* menu = dropdown.menu();
    return menu == nullptr ? nullptr : menu->childAt(QPoint(menu->width() / 2, 4 + 28 * i + 14));
  }

  QWidget window;
  // Members are initialized in the order of declaration, so `window` must stay above this line.
  QVBoxLayout* layout = new QVBoxLayout(&window);
  DropdownMenuController controller;
  std::vector<int> selected;
};

TEST_F(AppDropdownTest, FaceShowsTheMatchingLabelOrTheHint) {
  auto* dropdown = make(1, playModes);
  EXPECT_EQ(dropdown->shownFaceText(), "Loop");
  EXPECT_EQ(dropdown->size(), QSize(108, 28));
  // No item has the value 7, so the face falls back to the hint, which is empty by default.
  dropdown->setValue(7);
  EXPECT_EQ(dropdown->shownFaceText(), "") << "no hint given";
  AppDropdownOptions withHint;
  withHint.hint = "None assigned";
  withHint.width = 150;
  auto* hinted = make(7, playModes, withHint);
  EXPECT_EQ(hinted->shownFaceText(), "None assigned");
  EXPECT_EQ(hinted->width(), 150);
}

TEST_F(AppDropdownTest, ALongLabelIsCutWithAnEllipsisAndShowsWholeInTheTooltips) {
  const std::string name = "A very long file name for a small face.wav";
  auto* dropdown = make(0, {{name, 0}, {"Kick.wav", 1}});
  const QString shown = dropdown->shownFaceText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // The name has 42 characters. Where it is cut depends on the font, so the test sets only a loose
  // upper bound.
  EXPECT_LT(shown.size(), 30);
  EXPECT_EQ(dropdown->toolTip().toStdString(), name);
  dropdown->openMenu();
  ASSERT_NE(rowAt(*dropdown, 0), nullptr);
  EXPECT_EQ(rowAt(*dropdown, 0)->toolTip().toStdString(), name) << "the menu's cut row too";
  EXPECT_TRUE(rowAt(*dropdown, 1)->toolTip().isEmpty()) << "a whole label needs none";
  dropdown->closeMenu();
  dropdown->setValue(1);
  EXPECT_TRUE(dropdown->toolTip().isEmpty());
}

TEST_F(AppDropdownTest, AFaceThatGrowsShowsMoreOfItsLabelAndItsMenuIsAtLeastAsWide) {
  const std::string name = "A very long file name for a small face.wav";
  auto* dropdown = make(0, {{name, 0}});
  dropdown->growUpTo(400);
  window.resize(600, 100);
  // Qt posts layout requests as events, so they are delivered here before the width is read. The
  // window offers 600 pixels, but the face stops at its limit of 400.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(dropdown->width(), 400);
  EXPECT_EQ(dropdown->shownFaceText().toStdString(), name);
  EXPECT_TRUE(dropdown->toolTip().isEmpty());
  dropdown->openMenu();
  ASSERT_NE(dropdown->menu(), nullptr);
  EXPECT_GE(dropdown->menu()->width(), 400);
}

TEST_F(AppDropdownTest, ClickOnTheFaceOpensTheMenuAndClickAgainClosesIt) {
  auto* dropdown = make(1, playModes);
  QTest::mouseClick(dropdown, Qt::LeftButton);
  ASSERT_TRUE(dropdown->isMenuOpen());
  EXPECT_TRUE(controller.isOpen());
  // The rows are as wide as the face, 108, and the surface adds its inset of 4 on both sides.
  EXPECT_EQ(dropdown->menu()->width(), 108 + 2 * 4);
  EXPECT_EQ(dropdown->rowLabels(), (std::vector<std::string>{"One-shot", "Loop", "Hold"}));
  EXPECT_EQ(dropdown->checkedRow(), 1u);
  // The menu's y is compared with a screen position, which fits only a menu that is a window of
  // its own; a child's y would be relative to its parent.
  EXPECT_GE(dropdown->menu()->y(), dropdown->mapToGlobal(QPoint(0, dropdown->height())).y()) << "under the face";
  QTest::mouseClick(dropdown, Qt::LeftButton);
  EXPECT_FALSE(dropdown->isMenuOpen());
}

TEST_F(AppDropdownTest, ChoosingARowReportsItsValueAndClosesWithoutChangingTheFace) {
  auto* dropdown = make(1, playModes);
  controller.open();
  QWidget* hold = rowAt(*dropdown, 2);
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->size(), QSize(108, 28));
  QTest::mouseClick(hold, Qt::LeftButton);
  EXPECT_EQ(selected, (std::vector<int>{2}));
  EXPECT_FALSE(dropdown->isMenuOpen());
  EXPECT_EQ(dropdown->shownFaceText(), "Loop") << "the owner sets the new value";

  controller.open();
  // The row is looked up again after reopening, since `hold` pointed into the menu that was
  // closed. Row 1 is already the current value, yet choosing it still reports.
  QTest::mouseClick(rowAt(*dropdown, 1), Qt::LeftButton);
  EXPECT_EQ(selected, (std::vector<int>{2, 1})) << "the chosen value is sent again";
}

TEST_F(AppDropdownTest, NoMatchingValueMarksNoRow) {
  auto* dropdown = make(9, playModes);
  controller.open();
  EXPECT_EQ(dropdown->checkedRow(), std::nullopt);
}

TEST_F(AppDropdownTest, MenuRowsTakeTheMenuWidthAndLongMenusScroll) {
  std::vector<AppDropdownMenuItem<int>> levels;
  // The levels run downwards, so row i shows 59 - i and the value 0 sits in the last row. The 60
  // rows need 1680 pixels, of which 280 show.
  for (int v = 59; v >= 0; --v) levels.push_back({std::to_string(v), v});
  AppDropdownOptions options;
  options.menuWidth = 280;
  auto* dropdown = make(0, levels, options);
  controller.open();
  QWidget* row = rowAt(*dropdown, 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->width(), 280);
  EXPECT_EQ(dropdown->menu()->height(), 10 * 28 + 2 * 4) << "ten rows show, the rest scroll";
  const auto* area = dropdown->menu()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  const QScrollBar* scroll = area->verticalScrollBar();
  EXPECT_GT(scroll->maximum(), 0);
  EXPECT_EQ(scroll->value(), scroll->maximum()) << "the chosen row, the last one, is scrolled into view";
}

TEST_F(AppDropdownTest, MenuChildrenReplaceTheRows) {
  AppDropdownOptions options;
  // The option takes functions that build widgets, not the widgets themselves. The label created
  // here has no parent until the menu takes it in.
  options.menuChildren = {[] { return new QLabel("No files are assigned to this pad."); }};
  auto* dropdown = make(std::nullopt, {}, options);
  controller.open();
  ASSERT_TRUE(dropdown->isMenuOpen());
  EXPECT_NE(dropdown->menu()->findChild<QLabel*>(), nullptr);
  EXPECT_TRUE(dropdown->rowLabels().empty());
}

TEST_F(AppDropdownTest, AnOpenMenuFollowsANewValueAndNewEntriesWhereItWasScrolled) {
  std::vector<AppDropdownMenuItem<int>> levels;
  for (int v = 59; v >= 0; --v) levels.push_back({std::to_string(v), v});
  auto* dropdown = make(59, levels);
  controller.open();
  auto* area = dropdown->menu()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  // This puts rows 5 to 14 in view. It is neither the top nor the position of the old value 59 in
  // row 0, so a menu that jumped on an update would be noticed.
  area->verticalScrollBar()->setValue(5 * 28);
  // Value 50 is in row 59 - 50 = 9.
  dropdown->setValue(50);  // another value, told while the user looks at the menu
  ASSERT_TRUE(dropdown->isMenuOpen());
  EXPECT_EQ(dropdown->menuCheckedRow(), 9u);
  // The scroll area is searched for again instead of using `area`, so the check also holds if the
  // update rebuilt the menu's content.
  EXPECT_EQ(dropdown->menu()->findChild<QScrollArea*>()->verticalScrollBar()->value(), 5 * 28);
  // The value is still 50, which none of the three new entries has, so no row is checked, and the
  // menu shrinks to 92 pixels.
  dropdown->setItems(playModes);
  EXPECT_EQ(dropdown->menuRowCount(), 3u);
  EXPECT_EQ(dropdown->menuCheckedRow(), std::nullopt);
  EXPECT_EQ(dropdown->menu()->height(), 3 * 28 + 2 * 4);
}

TEST_F(AppDropdownTest, MenuChildrenGivenWhileOpenReplaceTheRowsAndGoAgain) {
  auto* dropdown = make(1, playModes);
  controller.open();
  dropdown->setMenuChildren({[] { return new QLabel("No files are assigned to this pad."); }});
  ASSERT_TRUE(dropdown->isMenuOpen());
  EXPECT_NE(dropdown->menu()->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(dropdown->menuRowCount(), 0u);
  // An empty list brings the item rows back, with the check mark on the current value. Those rows
  // contain no QLabel, which is why finding one shows that the children are displayed.
  dropdown->setMenuChildren({});
  EXPECT_EQ(dropdown->menu()->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(dropdown->menuRowCount(), 3u);
  EXPECT_EQ(dropdown->menuCheckedRow(), 1u);
}

TEST_F(AppDropdownTest, AnEmptyMenuOpensEmpty) {
  auto* dropdown = make(std::nullopt, {});
  controller.open();
  ASSERT_TRUE(dropdown->isMenuOpen());
  EXPECT_EQ(dropdown->menu()->height(), 2 * 4) << "the surface alone";
}

TEST_F(AppDropdownTest, AutoCloseClosesAnOpenMenuOnEveryValueOtherThanTrue) {
  core::ValueHolder<bool> initialized(true);
  auto* dropdown = new AppAutoCloseDropdown<int>(initialized.stream(), 0, playModes, nullptr);
  layout->addWidget(dropdown);
  showActive(window);
  // The stream's initial true is delivered before the menu opens, so the later values are tested
  // on their own.
  runLoop();
  dropdown->openMenu();
  initialized.add(true);
  runLoop();
  EXPECT_TRUE(dropdown->isMenuOpen());
  initialized.add(false);
  runLoop();
  EXPECT_FALSE(dropdown->isMenuOpen());
}

TEST_F(AppDropdownTest, AutoCloseActsOnTheValueDeliveredWhenItStartsListening) {
  core::ValueHolder<bool> initialized(false);
  auto* dropdown = new AppAutoCloseDropdown<int>(initialized.stream(), 0, playModes, nullptr);
  layout->addWidget(dropdown);
  showActive(window);
  // The menu opens before the loop has run, so the initial false arrives while it is open and must
  // close it. Running the loop first would deliver that value to a closed menu.
  dropdown->openMenu();
  runLoop();
  EXPECT_FALSE(dropdown->isMenuOpen());
}

TEST_F(AppDropdownTest, AutoCloseStopsListeningWhenRemoved) {
  core::ValueHolder<bool> initialized(true);
  // This drop-down never enters the layout, so it has no parent and the test itself must delete
  // it.
  auto* dropdown = new AppAutoCloseDropdown<int>(initialized.stream(), 0, playModes, nullptr);
  dropdown->openMenu();
  runLoop();
  EXPECT_TRUE(initialized.hasListeners());
  delete dropdown;
  // Listening must end within the delete itself, since the loop has not run in between.
  EXPECT_FALSE(initialized.hasListeners());
  initialized.add(false);
  runLoop();  // nothing is delivered to the removed drop-down (ASan would see it)
  flushDeletes();
}

}  // namespace
}  // namespace ui
