/*
 * Sends synthetic mouse, key and focus events to a dial in a shown window, then checks what it
 * reports, paints and displays. The fixture's callbacks only append to `submitted` and `changed`,
 * so the dial keeps its value of 17 until a test calls setConfig(). Mouse gestures go to the
 * widget from control(), keys to the one from field(). A drag gathers fractions of a step and
 * reports whole ones; an edit starts with a double click and ends through Enter, a click outside
 * or a lost focus, each with a different result.
 */
#include "ui/shared/app_dial.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widget_test.h"

namespace ui {
namespace {

// A window with a dial showing 17 (0..100), a button beside it, and another text field.
class AppDialTest : public ui_test::WidgetTest {
 protected:
  void SetUp() override {
    // The layout belongs to `window`, and adding a widget to it makes that widget a child of
    // `window`. The raw pointers are therefore freed with the window, and a test must not delete
    // them.
    auto* layout = new QVBoxLayout(&window);
    dial = new AppDial(config(17), new QLabel("DECAY"));
    other = new QPushButton("elsewhere");
    // A press on this button takes no focus, so the dial's field keeps it. That lets
    // clickElsewhere() check the dial's answer to the click itself rather than to a lost focus.
    other->setFocusPolicy(Qt::NoFocus);  // like every button of the editor
    otherField = new QLineEdit;
    layout->addWidget(dial);
    layout->addWidget(other);
    layout->addWidget(otherField);
    showActive(window);
  }

  // Both callbacks only record, so a reported step or a submitted text leaves the configuration as
  // it was. The dial gets `text` separately from `value`; this helper keeps the two in agreement.
  AppDialConfig config(int value) {
    AppDialConfig c;
    c.value = value;
    c.min = 0;
    c.max = 100;
    c.text = std::to_string(value);
    c.inputRules = {digitsOnly(), maxLength(3)};
    c.onSubmitted = [this](const std::string& text) { submitted.push_back(text); };
    c.onChanged = [this](int v) { changed.push_back(v); };
    return c;
  }

  QWidget* control() const { return dial->dialControl(); }
  QLineEdit* field() const { return dial->textField(); }
  void doubleClickDial() { QTest::mouseDClick(control(), Qt::LeftButton, {}, QPoint(10, 40)); }
  // A click as the window system delivers it: to the window, then to the widget under it.
  void clickOn(QWidget& target) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(target, centreOf(target)));
  }
  void clickElsewhere() { clickOn(*other); }

  QWidget window;
  AppDial* dial = nullptr;
  QPushButton* other = nullptr;
  QLineEdit* otherField = nullptr;
  std::vector<std::string> submitted;
  std::vector<int> changed;
};

TEST_F(AppDialTest, VerticalMouseDragReportsStepsAndIgnoresSidewaysMovement) {
  QTest::mousePress(control(), Qt::LeftButton, {}, QPoint(32, 30));
  QTest::mouseMove(control(), QPoint(40, 30));  // sideways only
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(dial->dragAccumulator(), 0.0);
  // Each pixel up is worth half a step: y 29 brings the accumulator to 0.5, y 28 to 1.0, which
  // reports 18 and takes the step off, and y 27 leaves 0.5.
  for (const int y : {29, 28, 27}) QTest::mouseMove(control(), QPoint(40, y));
  QTest::mouseRelease(control(), Qt::LeftButton, {}, QPoint(40, 27));
  EXPECT_EQ(changed, (std::vector<int>{18})) << "half a step a pixel; the value stays 17 until the owner sets it";
  EXPECT_NEAR(dial->dragAccumulator(), 0.5, 1e-9);

  // The remainder carries into the next drag: one pixel more up is a step.
  QTest::mousePress(control(), Qt::LeftButton, {}, QPoint(32, 30));
  // The kept 0.5 and this pixel's 0.5 make a whole step. It reports 18 again, not 19, because
  // steps count from the configured value, which is still 17.
  QTest::mouseMove(control(), QPoint(32, 29));
  QTest::mouseRelease(control(), Qt::LeftButton, {}, QPoint(32, 29));
  EXPECT_EQ(changed, (std::vector<int>{18, 18}));
  EXPECT_NEAR(dial->dragAccumulator(), 0.0, 1e-9);
}

TEST_F(AppDialTest, AClickGivesTheDialTheKeysWithoutEditing) {
  // The focus starts in the other field, so the check on the dial's field passes only if the click
  // moved it.
  otherField->setFocus(Qt::TabFocusReason);
  clickOn(*control());
  EXPECT_TRUE(field()->hasFocus()) << "the dial's keys go to its field";
  EXPECT_FALSE(dial->isEditing());
  QTest::keyClick(field(), Qt::Key_Up);
  EXPECT_EQ(changed, std::vector<int>{18}) << "an arrow key steps the clicked dial";
  EXPECT_TRUE(otherField->text().isEmpty());
}

TEST_F(AppDialTest, ShiftDragsTenTimesFiner) {
  const auto shiftMove = [this](int y) {
    const QPointF at(32, y);
    // QTest::mouseMove takes no modifiers, so the event is built by hand. A move has no button
    // that caused it, hence NoButton first; the held left button goes in the argument after it.
    QMouseEvent move(QEvent::MouseMove, at, control()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(control(), &move);
  };
  QTest::mousePress(control(), Qt::LeftButton, Qt::ShiftModifier, QPoint(32, 40));
  // With Shift a pixel is worth 0.05 of a step: 19 pixels make 0.95 and report nothing, and the
  // twentieth completes the step.
  for (int y = 39; y >= 21; --y) shiftMove(y);  // 19 pixels
  EXPECT_TRUE(changed.empty());
  shiftMove(20);
  QTest::mouseRelease(control(), Qt::LeftButton, Qt::ShiftModifier, QPoint(32, 20));
  EXPECT_EQ(changed, (std::vector<int>{18})) << "one step for 20 pixels";
}

// What an owner's callback holds, and whether it was still held when the callback had
// replaced the dial's configuration (file-level: nothing of the callback is read after
// the replacement).
std::weak_ptr<int> heldByTheCallback;
bool stillHeldAfterTheReplacement = false;

TEST_F(AppDialTest, AnOwnerMayReplaceTheConfigurationFromInsideItsCallbacks) {
  // The effect dialog stores every value and sets the dial's next configuration at once.
  auto rebuildFromInside = [this](AppDialConfig next) {
    // Once this lambda returns, only the two callbacks still hold `held`. The setConfig() call
    // inside either one replaces both, so the weak pointer survives it only if the dial keeps the
    // running callback alive until it returns.
    auto held = std::make_shared<int>(0);
    heldByTheCallback = held;
    next.onChanged = [this, held](int v) {
      dial->setConfig(config(v));
      stillHeldAfterTheReplacement = !heldByTheCallback.expired();
    };
    next.onSubmitted = [this, held](const std::string&) {
      dial->setConfig(config(5));
      stillHeldAfterTheReplacement = !heldByTheCallback.expired();
    };
    dial->setConfig(std::move(next));
  };
  rebuildFromInside(config(17));
  QTest::mousePress(control(), Qt::LeftButton, {}, QPoint(32, 30));
  QTest::mouseMove(control(), QPoint(32, 20));
  QTest::mouseRelease(control(), Qt::LeftButton, {}, QPoint(32, 20));
  EXPECT_TRUE(stillHeldAfterTheReplacement) << "the running drag callback was freed";

  // The drag's callback left a plain recording configuration behind, so the self-replacing one has
  // to be set again. The flag is cleared too, or the true from the drag would pass for the submit.
  rebuildFromInside(config(17));
  stillHeldAfterTheReplacement = false;
  doubleClickDial();
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_TRUE(stillHeldAfterTheReplacement) << "the running submit callback was freed";
  EXPECT_EQ(field()->text(), "5");
}

TEST_F(AppDialTest, PaintsTheDiscTheTrackAndTheValueArcClockwiseFromLowerLeft) {
  // The control is 64 x 56; disc and ring share the centre (32, 32). The ring's stroke
  // runs between radius 24 and 32: its left, top and right points lie 1/6, 1/2 and 5/6 of
  // the way along the 270-degree track; its gap is at the bottom.
  const QRgb green = 0xFF90D100;
  const QRgb nearBlack = 0xFF0A0E13;
  struct Row {
    int value;
    QRgb left, top, right;
  };
  // Value 40 covers 108 of the 270 degrees: past the left point at 45, short of the top at 135.
  // Value 64 covers about 173, past the top but short of the right point at 225. Value 250 lies
  // above the maximum and must paint the same full arc as 100.
  for (const auto& r : std::vector<Row>{{0, nearBlack, nearBlack, nearBlack},
                                        {40, green, nearBlack, nearBlack},
                                        {64, green, green, nearBlack},
                                        {100, green, green, green},
                                        {250, green, green, green}}) {
    SCOPED_TRACE(r.value);
    dial->setConfig(config(r.value));
    const QImage image = control()->grab().toImage();
    // The pixel positions below hold only for an unscaled grab; at another device pixel ratio the
    // image would be larger and they would hit other parts.
    ASSERT_EQ(image.size(), QSize(64, 56));
    EXPECT_EQ(image.pixel(4, 32), r.left);
    EXPECT_EQ(image.pixel(32, 4), r.top);
    EXPECT_EQ(image.pixel(60, 32), r.right);
    EXPECT_EQ(image.pixel(32, 49), nearBlack) << "the disc, radius 20";
    EXPECT_NE(image.pixel(32, 55), green) << "the gap";
    EXPECT_NE(image.pixel(32, 55), nearBlack) << "the gap";
  }
}

TEST_F(AppDialTest, DragWithoutOnChangedStillAccumulates) {
  auto c = config(17);
  c.onChanged = nullptr;
  dial->setConfig(c);
  QTest::mousePress(control(), Qt::LeftButton, {}, QPoint(32, 30));
  // Five pixels make 2.5 steps. The two whole steps are taken off even with no callback to receive
  // them, leaving 0.5.
  QTest::mouseMove(control(), QPoint(32, 25));
  EXPECT_NEAR(dial->dragAccumulator(), 0.5, 1e-9);
}

TEST_F(AppDialTest, ShowingTheValueTheFieldCannotBeEdited) {
  EXPECT_FALSE(dial->isEditing());
  EXPECT_TRUE(field()->isReadOnly());
  EXPECT_EQ(field()->contextMenuPolicy(), Qt::NoContextMenu);
  field()->setFocus();
  QTest::keyClicks(field(), "42");
  EXPECT_EQ(field()->text(), "17");
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_TRUE(submitted.empty()) << "Enter submits only while editing";
}

TEST_F(AppDialTest, DoubleClickSelectsTheTextAndEnterSubmitsWhatWasTyped) {
  doubleClickDial();
  ASSERT_TRUE(dial->isEditing());
  EXPECT_TRUE(field()->hasFocus());
  EXPECT_EQ(field()->selectedText(), "17");
  QTest::keyClicks(field(), "42");
  EXPECT_EQ(field()->text(), "42") << "typing replaces the selection";
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(submitted, (std::vector<std::string>{"42"}));
  EXPECT_FALSE(dial->isEditing());
  EXPECT_TRUE(field()->hasFocus()) << "the field keeps the focus after editing";
}

TEST_F(AppDialTest, ClickOutsideAbandonsTheEditAndSubmitsTheValuesText) {
  doubleClickDial();
  QTest::keyClicks(field(), "42");
  // The typed 42 is dropped: unlike Enter, a click outside submits the configuration's text.
  clickElsewhere();
  EXPECT_EQ(submitted, (std::vector<std::string>{"17"}));
  EXPECT_FALSE(dial->isEditing());
}

TEST_F(AppDialTest, AfterAnEditEveryClickOutsideSubmitsAgainUntilAnotherFieldTakesTheFocus) {
  doubleClickDial();
  QTest::keyClick(field(), Qt::Key_Return);
  // Enter has already submitted 17 once; clearing that leaves only the outside clicks to count.
  submitted.clear();
  clickElsewhere();
  clickElsewhere();
  EXPECT_EQ(submitted, (std::vector<std::string>{"17", "17"}));
  // The press that gives another field the focus is the last one the dial answers.
  clickOn(*otherField);
  ASSERT_TRUE(otherField->hasFocus());
  clickElsewhere();
  EXPECT_EQ(submitted, (std::vector<std::string>{"17", "17", "17"}));
}

TEST_F(AppDialTest, InputRulesApplyToEveryKeystroke) {
  doubleClickDial();
  // The 1 replaces the selected 17, x fails digitsOnly(), 2 and 3 fill the length of three, and 4
  // and 5 are refused.
  QTest::keyClicks(field(), "1x2345");
  EXPECT_EQ(field()->text(), "123");
}

TEST_F(AppDialTest, ANewConfigurationShowsItsTextAlsoWhileTyping) {
  doubleClickDial();
  QTest::keyClicks(field(), "4");
  // A new configuration overwrites the typed 4 but leaves the edit open, so an owner that updates
  // the dial during typing discards the input so far.
  dial->setConfig(config(18));
  EXPECT_EQ(field()->text(), "18");
  EXPECT_TRUE(dial->isEditing());
}

TEST_F(AppDialTest, LosingTheFocusWhileEditingShowsTheValueAndLeavesTheFocusWhereItWent) {
  doubleClickDial();
  // Moving the focus away ends the edit without any submit, whereas Enter sends the typed text and
  // a click outside sends the configured one.
  otherField->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(dial->isEditing());
  EXPECT_TRUE(otherField->hasFocus());
  EXPECT_TRUE(submitted.empty());
}

}  // namespace
}  // namespace ui
