// The effect parameter dialog on real widgets over the whole service graph and the
// simulated device, on virtual time.

#include "ui/effect_parameter/effect_parameter_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "constants/app_images.h"
#include "ui/editing_dialog_test.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_image_button.h"

namespace ui {
namespace {

using parameter::ParameterType;

// Positions count the dials through the five effects, two to each: 6 is effect 3, parameter 0.
constexpr int delayTime = 6;
constexpr int hallDecay = 0;

class EffectParameterDialogTest : public ui_test::EditingDialogTest {
 protected:
  // Call after connect(), which shows the window. The loop then runs so that the dialog is laid
  // out before a test clicks in it or reads positions.
  void open() {
    dialog = EffectParameterDialog::show(window, rig.get<providers::EfxParamService>(), rig.get<providers::EditHistoryService>()).data();
    ASSERT_NE(dialog, nullptr);
    runLoop();
    QCoreApplication::sendPostedEvents();
  }
  AppDial& dial(int position) const { return *dialog->dial(position); }
  std::string shownText(int position) const { return dial(position).textField()->text().toStdString(); }
  // The message a change must produce, as hex text. The value travels in two parts of 7 bits, low
  // part first: 1009 is 113 and 7, as 7 * 128 + 113 = 1009.
  static std::string change(int efx, int param, int value) {
    return hexOf(parameter::ParameterChange(ParameterType::efxParam,
                                            parameter::EfxParamData(efx, param, value & 0x7F, value >> 7)));
  }
  // Double-clicks the dial of `position`, types `keys` and presses Enter.
  void type(int position, const char* keys, bool enter = true) {
    QTest::mouseDClick(dial(position).dialControl(), Qt::LeftButton, {}, QPoint(10, 40));
    QTest::keyClicks(dial(position).textField(), keys);
    // Without Enter the typed text stays in the open field, which lets a test look at it before it
    // is submitted.
    if (enter) QTest::keyClick(dial(position).textField(), Qt::Key_Return);
    advance(10);
  }

  EffectParameterDialog* dialog = nullptr;  // deleted when closed
};

TEST_F(EffectParameterDialogTest, ShowsTheDevicesValuesInFivePanelsAndOkCloses) {
  connect<providers::EfxParamService>();
  // 1500 needs both 7-bit parts (11 * 128 + 92), so a dial that took just the low one would show
  // 92.
  ASSERT_FALSE(device().setEfxParamOnDevice(delayTime, 1500));
  advance(10);
  open();
  EXPECT_EQ(dialog->size(), QSize(720, 580));
  const auto& values = device().efxParams();
  const std::vector<std::string> names{"DECAY", "TONE", "DECAY", "TONE", "DWELL",
                                       "TONE",  "TIME", "FEEDBACK", "TIME", "REPEAT"};
  for (int position = 0; position < 10; ++position) {
    // The expected numbers are read from the simulated device, so the test does not depend on the
    // values it starts with.
    EXPECT_EQ(shownText(position), std::to_string(values[static_cast<std::size_t>(position)])) << position;
    EXPECT_EQ(dial(position).config().max, position == 6 || position == 8 ? 2000 : 100) << position;
    const auto labels = dial(position).findChildren<QLabel*>();
    // One label to a dial, so labels[0] below can be nothing but its name.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text().toStdString(), names[static_cast<std::size_t>(position)]);
  }
  // Delay and Echo stand level with Hall and Room; the right column's third slot is empty.
  const auto top = [this](int position) { return dial(position).mapTo(dialog, QPoint(0, 0)).y(); };
  // Compared in the dialog's coordinates, as a dial's own y counts from whatever widget holds it.
  EXPECT_EQ(top(6), top(0));
  EXPECT_EQ(top(8), top(2));
  EXPECT_GT(dial(6).mapTo(dialog, QPoint(0, 0)).x(), dialog->width() / 2);

  EXPECT_EQ(dialog->okButton()->shownImage(), constants::AppImages::okButtonOff);
  click(*dialog->okButton());
  EXPECT_EQ(stack->count(), 0);
}

TEST_F(EffectParameterDialogTest, DraggingTheDelayTimeDialUpSendsOneChangePerStepWithTheNewValue) {
  connect<providers::EfxParamService>();
  ASSERT_FALSE(device().setEfxParamOnDevice(delayTime, 1000));
  advance(10);
  open();
  // Forgets what opening the dialog may have sent, so the list below holds the drag's messages
  // alone.
  rig.midi.clearTraffic();
  QWidget* control = dial(delayTime).dialControl();
  QTest::mousePress(control, Qt::LeftButton, {}, QPoint(32, 30));
  // 200 pixels cross the range of 1990: 9.95 a pixel, the remainder kept for the next
  // pixel: steps of 9, 10 and 10.
  for (const int y : {29, 28, 27}) {
    // Up is towards smaller y, and each movement is a single pixel.
    QTest::mouseMove(control, QPoint(32, y));
    advance(10);  // the new value comes back before the next movement
  }
  QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(32, 27));
  // From 1000, the first pixel gives 9 and leaves 0.95, the second makes 10.90 and the third
  // 10.85. Comparing the whole list also catches a step sent twice and one sent by the release.
  EXPECT_EQ(sentChanges(ParameterType::efxParam),
            (std::vector<std::string>{change(3, 0, 1009), change(3, 0, 1019), change(3, 0, 1029)}));
  EXPECT_EQ(device().efxParams()[delayTime], 1029);
  EXPECT_EQ(shownText(delayTime), "1029");
}

TEST_F(EffectParameterDialogTest, TypingZeroIntoATimeDialSendsItsMinimumOfTenAndSaysSo) {
  connect<providers::EfxParamService>();
  open();
  rig.midi.clearTraffic();
  EXPECT_EQ(dialog->range(delayTime)->text().toStdString(), "10\u20132000 ms") << "the range under the dial";
  EXPECT_EQ(dialog->range(0)->text().toStdString(), "0\u2013100");
  EXPECT_TRUE(dialog->range(delayTime)->isVisible());
  type(delayTime, "0");
  // The 0 itself must not go out first: the list holds one message, already with the minimum.
  EXPECT_EQ(sentChanges(ParameterType::efxParam), std::vector<std::string>{change(3, 0, 10)});
  EXPECT_EQ(shownText(delayTime), "10");
  // Enter ends the edit even though the number was changed on the way.
  EXPECT_FALSE(dial(delayTime).isEditing());
  EXPECT_EQ(dialog->notice()->text().toStdString(), "Delay TIME goes from 10 to 2000 ms: 0 was set to 10.");
  EXPECT_TRUE(dialog->notice()->isVisible());
}

TEST_F(EffectParameterDialogTest, ATimeDialTakesFourDigitsAndADecayDialThree) {
  connect<providers::EfxParamService>();
  open();
  // The fifth digit is dropped as it is typed, before Enter, so what is submitted is 1234 and not
  // 12345 cut down to 2000.
  type(delayTime, "12345", false);
  EXPECT_EQ(shownText(delayTime), "1234");
  QTest::keyClick(dial(delayTime).textField(), Qt::Key_Return);
  // The x is refused and does not count towards the three digits: 1, 2 and 3 stay, and the 4 is
  // one too many.
  type(hallDecay, "1x234", false);
  EXPECT_EQ(shownText(hallDecay), "123");
  QTest::keyClick(dial(hallDecay).textField(), Qt::Key_Return);
  advance(10);
  // The traffic was last cleared by connect(), so this list also shows that opening the dialog
  // sent no parameter change of its own.
  EXPECT_EQ(sentChanges(ParameterType::efxParam), (std::vector<std::string>{change(3, 0, 1234), change(0, 0, 100)}))
      << "123 for a DECAY is clamped to 100";
}

TEST_F(EffectParameterDialogTest, AChangeMadeOnTheDeviceShowsInTheOpenDialog) {
  connect<providers::EfxParamService>();
  open();
  // Reported as a single parameter change, the way a turn of the device's own control would reach
  // an open dialog.
  ASSERT_FALSE(device().setEfxParamOnDevice(9, 42, sim::Report::parameterChange));
  advance(10);
  EXPECT_EQ(shownText(9), "42");
  // The text and the dial's value are checked apart, since the knob could stay behind while the
  // field is right.
  EXPECT_EQ(dial(9).config().value, 42);
}

TEST_F(EffectParameterDialogTest, WhatTheUserTypesStaysUntilTheDeviceChangesThatVeryValue) {
  connect<providers::EfxParamService>();
  ASSERT_FALSE(device().setEfxParamOnDevice(hallDecay, 60));
  advance(10);
  open();
  // Left without Enter: 42 is in the field but has not been sent, and the device still holds 60.
  type(hallDecay, "42", false);
  ASSERT_FALSE(device().setEfxParamOnDevice(8, 900));  // Echo TIME
  advance(10);
  // A change to another dial refreshes the dialog's values, and that must not write 60 back over
  // the text being typed.
  EXPECT_EQ(shownText(hallDecay), "42");
  EXPECT_TRUE(dial(hallDecay).isEditing());
  // 61 differs from the 60 held so far, so this is a real change of the edited value, and it wins
  // over the typed text.
  ASSERT_FALSE(device().setEfxParamOnDevice(hallDecay, 61));
  advance(10);
  EXPECT_EQ(shownText(hallDecay), "61");
}

}  // namespace
}  // namespace ui
