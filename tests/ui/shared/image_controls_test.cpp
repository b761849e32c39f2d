// The controls drawn by image assets: the image button, the segmented selector, the
// switch, and the backdrop that dims and blocks the main content.

#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/backdrop.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using constants::AppImages;

class ImageControlsTest : public ui_test::WidgetTest {};

// The same button is checked before and after setIsActive, so the image has to follow the state at
// once. One click is then counted through onTap while the button is active, which shows that being
// active does not stop it from working.
TEST_F(ImageControlsTest, ImageButtonShowsTheActiveImageOnlyWhenActiveAndGiven) {
  int taps = 0;
  AppImageButtonOptions options;
  options.activeImage = std::string(AppImages::fileTransferButtonOn);
  options.width = 160;
  options.height = 29;
  options.onTap = [&] { ++taps; };
  AppImageButton button(std::string(AppImages::fileTransferButtonOff), options);
  EXPECT_EQ(button.size(), QSize(160, 29));
  EXPECT_EQ(button.shownImage(), AppImages::fileTransferButtonOff);
  button.setIsActive(true);
  EXPECT_EQ(button.shownImage(), AppImages::fileTransferButtonOn);
  EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus) << "Tab reaches it and a click gives it the focus";
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);

  // Built without options, so there is no active image to switch to and no size to force. The
  // active state falls back to the normal image instead of drawing an empty one, and the size
  // comes from the asset.
  AppImageButton plain(std::string(AppImages::okButtonOff));
  plain.setIsActive(true);
  EXPECT_EQ(plain.shownImage(), AppImages::okButtonOff) << "no active image given";
  EXPECT_EQ(plain.size(), QSize(96, 30)) << "the image's own size";
}

TEST_F(ImageControlsTest, DisabledImageButtonIgnoresClicks) {
  int taps = 0;
  AppImageButtonOptions options;
  options.isDisabled = true;
  options.onTap = [&] { ++taps; };
  AppImageButton button(std::string(AppImages::editBtnOff), options);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
  // The same button is enabled again rather than a new one built. The disabled state must
  // therefore hold back the callback without dropping it, and the cursor must be set again on each
  // change and not only at construction.
  button.setIsDisabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

// Three equal zones over a selector 290 wide, with the middle option selected. Nothing here writes
// a reported index back, so the selection stays at 1 until a test sets it.
class ToggleTest : public ui_test::WidgetTest {
 protected:
  // The callback captures this because reported is declared after toggle and does not exist yet
  // while the toggle is built. It may run only later, from a click.
  AppImageToggleButton toggle{{std::string(AppImages::battTypeAlkaline), std::string(AppImages::battTypeNiMh),
                               std::string(AppImages::battTypeLithium)},
                              290, 1, [this](int i) { reported.push_back(i); }};
  std::vector<int> reported;
  // The middle of zone i of three.
  static QPoint zone(int i) { return {290 * (2 * i + 1) / 6, 14}; }
};

TEST_F(ToggleTest, ClicksOnTheOtherOptionsReportTheirIndexAndTheSelectedOneDoesNothing) {
  EXPECT_EQ(toggle.size(), QSize(290, 28));
  // Zone 0 reports 0, zone 1 is the selected one and stays silent, zone 2 reports 2. Had the first
  // click moved the selection to 0, the click on zone 1 would have been reported too.
  for (const int i : {0, 1, 2}) QTest::mouseClick(&toggle, Qt::LeftButton, {}, zone(i));
  EXPECT_EQ(reported, (std::vector<int>{0, 2}));
  EXPECT_EQ(toggle.selectedIndex(), 1) << "the owner sets the new index";
}

TEST_F(ToggleTest, CursorIsTheHandOverLiveZonesOnly) {
  // Sends a move event with no button held straight to the toggle, so the test depends neither on
  // the real pointer nor on a shown window. sendEvent returns after the event is handled, so the
  // cursor can be read at once.
  const auto hover = [this](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, toggle.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&toggle, &move);
    return toggle.cursor().shape();
  };
  EXPECT_EQ(hover(zone(1)), Qt::ArrowCursor);
  EXPECT_EQ(hover(zone(2)), Qt::PointingHandCursor);
  EXPECT_EQ(hover(zone(0)), Qt::PointingHandCursor);
}

TEST_F(ToggleTest, AnIndexOutsideTheImagesLeavesEveryZoneLive) {
  // Three images have the indexes 0 to 2, so 3 matches no zone and none is left out as the
  // selected one.
  toggle.setSelectedIndex(3);
  for (const int i : {0, 1, 2}) QTest::mouseClick(&toggle, Qt::LeftButton, {}, zone(i));
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 2}));
}

TEST_F(ToggleTest, APressReleasedOverAnotherZoneIsNoClick) {
  // The press lands at x 48 and the release at x 241. Both zones would react to a full click of
  // their own, so the silence comes from the change of zone alone.
  QTest::mousePress(&toggle, Qt::LeftButton, {}, zone(0));
  QTest::mouseRelease(&toggle, Qt::LeftButton, {}, zone(2));
  EXPECT_TRUE(reported.empty());
}

// The switch starts on and must still be on after the click: it only asks for a change, and the
// shown value moves when the owner calls setValue.
TEST_F(ImageControlsTest, SwitchCallsOnTapAndLeavesTheValueToItsOwner) {
  int taps = 0;
  AppSwitch appSwitch(true, [&] { ++taps; });
  EXPECT_EQ(appSwitch.size(), QSize(41, 24));
  QTest::mouseClick(&appSwitch, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(appSwitch.value());
  EXPECT_EQ(appSwitch.cursor().shape(), Qt::PointingHandCursor);
}

class BackdropTest : public ui_test::WidgetTest {
 protected:
  // The backdrop is a child of the window without a layout, so both are given the same size by
  // hand. The window has to be shown last, since the clicks need its native window and the final
  // positions.
  void SetUp() override {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    button = new QPushButton("content");
    column->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    backdrop = new Backdrop(false, content, &window);
    window.resize(300, 200);
    backdrop->resize(300, 200);
    showActive(window);
  }
  // A real click at the button's place, hit-tested by the window.
  void clickWhereTheButtonIs() {
    // A click sent to the button itself would skip the search for the widget under the pointer,
    // and would reach the button even with the backdrop in the way.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(*button, centreOf(*button)));
  }

  QWidget window;
  QPushButton* button = nullptr;
  Backdrop* backdrop = nullptr;
  int clicks = 0;
};

TEST_F(BackdropTest, BlockedContentTakesNoClicks) {
  clickWhereTheButtonIs();
  EXPECT_EQ(clicks, 1);
  // The count stays at 1 while blocked and goes to 2 only after unblocking, so the click made in
  // between is dropped and not kept for later.
  backdrop->setBlocked(true);
  clickWhereTheButtonIs();
  EXPECT_EQ(clicks, 1);
  backdrop->setBlocked(false);
  clickWhereTheButtonIs();
  EXPECT_EQ(clicks, 2);
}

TEST_F(BackdropTest, OpacityMovesToHalfOverFiftyMilliseconds) {
  EXPECT_EQ(backdrop->contentOpacity(), 1.0);
  backdrop->setBlocked(true);
  EXPECT_EQ(backdrop->contentOpacity(), 1.0) << "the transition starts from where it was";
  // The way from 1.0 to 0.5 takes 50 ms at an even pace, 0.01 each millisecond: 0.8 after 20 ms
  // and 0.5 after 30 more.
  advance(20);
  EXPECT_DOUBLE_EQ(backdrop->contentOpacity(), 0.8);
  advance(30);
  EXPECT_DOUBLE_EQ(backdrop->contentOpacity(), 0.5);
  EXPECT_EQ(loop.pendingTimers(), 0u) << "no frames once it is there";

  // Unblocked half way, it turns back from where it is.
  backdrop->setBlocked(false);
  // Back up from 0.5, 20 ms bring it to 0.7. Blocking again must start from that 0.7 and not jump
  // to 1.0 or 0.5, and 50 ms are enough for the way down.
  advance(20);
  backdrop->setBlocked(true);
  EXPECT_DOUBLE_EQ(backdrop->contentOpacity(), 0.7);
  advance(50);
  EXPECT_DOUBLE_EQ(backdrop->contentOpacity(), 0.5);
}

TEST_F(BackdropTest, StartsBlockedWithoutATransition) {
  auto* content = new QPushButton("blocked");
  // No time is advanced here: a backdrop built as blocked has to be dimmed from its first frame,
  // whereas setBlocked(true) starts from full opacity.
  Backdrop blocked(true, content);
  EXPECT_TRUE(blocked.isBlocked());
  EXPECT_DOUBLE_EQ(blocked.contentOpacity(), 0.5);
}

}  // namespace
}  // namespace ui
