/*
 * Builds each kind of settings row as a real widget and checks its geometry, its cell widths and
 * what it does when clicked. Most tests hand a new row to place(), which parents it to the
 * fixture's panel and shows it at panel size, and then read positions or send mouse clicks. The
 * select row test works on rows without a parent and drives them through a stream, so it has to
 * run the loop for values to arrive and delete the rows itself.
 */
#include "ui/shared/settings_row.h"

#include "constants/app_images.h"
#include "core/subjects.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using constants::AppImages;

class SettingsRowTest : public ui_test::WidgetTest {
 protected:
  // Shows `row` as the panel does: 470 wide in a box 42 high.
  template <class Row>
  Row* place(Row* row) {
    // The panel takes ownership here, so a placed row must not be deleted by the test. Qt hides a
    // widget when its parent changes, so this has to come before showing.
    row->setParent(&panel);
    row->setGeometry(0, 0, 470, 42);
    showActive(panel);
    return row;
  }
  static std::vector<int> cellWidths(const CharacterCellText& text) {
    std::vector<int> widths;
    int x = 0;
    for (const QRect& cell : text.cells()) {
      // x is the sum of the widths so far: for 9, 9, 5 the cells must start at 0, 9 and 18. A gap
      // or an overlap fails here, even if the widths themselves are right.
      EXPECT_EQ(cell.x(), x) << "cells lie side by side from the left";
      x += cell.width();
      widths.push_back(cell.width());
    }
    return widths;
  }

  QWidget panel;
};

TEST_F(SettingsRowTest, LabelLeftControlRightBothOnTheBottomEdgeOverASeparator) {
  auto* row = place(new SettingsRowButton(std::string(AppImages::editBtnOff),
                                          std::string(AppImages::effectParameterLabel), nullptr));
  const QRect label = row->label()->geometry();
  const QRect control = row->control()->geometry();
  EXPECT_EQ(label.left(), 0);
  // QRect::right() is left + width - 1, so 469 is the last pixel column of a row 470 wide.
  EXPECT_EQ(control.right(), 469);
  EXPECT_EQ(label.bottom(), control.bottom());
  EXPECT_GT(label.top(), 0) << "pushed to the bottom of the box";
  // The separator: one grey line across the full width at the very bottom.
  QWidget* line = row->childAt(QPoint(235, 41));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->geometry(), QRect(0, 41, 470, 1));
}

TEST_F(SettingsRowTest, TextRowSetsEveryCharacterInItsFixedCell) {
  auto* row = place(new SettingsRowText(std::string(AppImages::dateTimeLabel), "12:34"));
  // Digits take 9 and the colon 5, whatever the glyphs measure, so a changing time does not shift
  // its neighbours.
  EXPECT_EQ(cellWidths(*row->textCells()), (std::vector<int>{9, 9, 5, 9, 9}));
  row->setText("-- GB");
  EXPECT_EQ(cellWidths(*row->textCells()), (std::vector<int>{9, 9, 5, 10, 10}));
  // The sum of the cells: 9 + 9 + 5 + 10 + 10.
  EXPECT_EQ(row->textCells()->sizeHint().width(), 43);
}

TEST_F(SettingsRowTest, ButtonRowIs64By33AndCallsOnTap) {
  int taps = 0;
  auto* row = place(new SettingsRowButton(std::string(AppImages::executeBtnOff),
                                          std::string(AppImages::sdCardQuickTestLabel), [&] { ++taps; }));
  EXPECT_EQ(row->button()->size(), QSize(64, 33));
  EXPECT_FALSE(row->button()->isActive());
  EXPECT_FALSE(row->button()->isDisabled());
  QTest::mouseClick(row->button(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(SettingsRowTest, ToggleRowUsesASelector290Wide) {
  std::vector<int> reported;
  auto* row = place(new SettingsRowToggleButton(
      {std::string(AppImages::midiOutModeOut), std::string(AppImages::midiOutModeThru)},
      std::string(AppImages::midiOutModeLabel), [&](int i) { reported.push_back(i); }, 0));
  EXPECT_EQ(row->toggle()->size(), QSize(290, 28));
  // Two options split 290 into zones of 145, so x = 200 lies in the second, index 1. Option 0 is
  // the selected one, which makes this a change that gets reported.
  QTest::mouseClick(row->toggle(), Qt::LeftButton, {}, QPoint(200, 14));
  EXPECT_EQ(reported, (std::vector<int>{1}));
}

TEST_F(SettingsRowTest, SelectRowIs108WideUnlessToldAndClosesWithTheDevice) {
  core::ValueHolder<bool> initialized(true);
  const std::vector<AppDropdownMenuItem<int>> channels = {{"CH 1", 0}, {"CH 2", 1}};
  auto* plain = new SettingsRowSelect<int>(channels, std::string(AppImages::midiChannelLabel), nullptr, 1,
                                           initialized.stream());
  auto* wide = new SettingsRowSelect<int>(channels, std::string(AppImages::monitorPointLabel), nullptr, 0,
                                          initialized.stream(), 220);
  EXPECT_EQ(plain->dropdown()->width(), 108);
  EXPECT_EQ(wide->dropdown()->width(), 220);
  EXPECT_EQ(plain->dropdown()->shownFaceText(), "CH 2");
  // Delivers the stream's initial true before the menu opens, so that the false added below is the
  // only thing that can close it.
  runLoop();
  wide->dropdown()->openMenu();
  initialized.add(false);
  runLoop();
  EXPECT_FALSE(wide->dropdown()->isMenuOpen());
  // Neither row was given a parent, so nothing else frees them. They go before the stream's
  // holder, which is destroyed at the end of the scope.
  delete plain;
  delete wide;
}

TEST_F(SettingsRowTest, SwitchRowHoldsTheOwnersSwitch) {
  auto* appSwitch = new AppSwitch(false, nullptr);
  auto* row = place(new SettingsRowSwitch(std::string(AppImages::usbMixMinusLabel), appSwitch));
  EXPECT_EQ(row->appSwitch(), appSwitch);
  // The row becomes the parent of a switch created without one, and so its owner. Deleting the row
  // or the panel deletes the switch as well.
  EXPECT_EQ(appSwitch->parentWidget(), row);
}

}  // namespace
}  // namespace ui
