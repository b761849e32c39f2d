/*
 * Opens dialogs in a window and checks what a user would meet: which dialog is on top, where
 * clicks and keys land, and what closes. The fixture puts one button over the whole window below
 * the dialog stack, so a click that gets through a dialog is counted. Dialogs are pushed on the
 * stack directly or opened through static functions that find the stack from a context widget.
 * Most input goes to the window handle, so Qt's own hit-testing and focus choose the receiver.
 * Closing a dialog and deleting it are two steps: it leaves the stack at once, and the object goes
 * when the deferred deletions run.
 */
#include <QLabel>
#include <ostream>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/dialog/app_content_dialog.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using constants::AppImages;

// A main window 1000 x 700 with a button in its content and its dialog stack.
class DialogTest : public ui_test::WidgetTest {
 protected:
  // The button has the window's full size and the layout no margins, so every point of the window
  // lies over the button. The stack is created after the layout has taken the button in, because
  // Qt puts a later child in front of its earlier siblings. The window is shown last, when its
  // children are in place.
  void SetUp() override {
    window.resize(1000, 700);
    auto* layout = new QVBoxLayout(&window);
    contentButton = new QPushButton("content");
    contentButton->setFixedSize(1000, 700);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentButton);
    // Counts the clicks that get through to the content, so a test can tell a swallowed click from
    // a delivered one.
    QObject::connect(contentButton, &QPushButton::clicked, [this] { ++contentClicks; });
    stack = new DialogStack(&window);
    showActive(window);
  }
  // A click as the window system delivers it, at a point of the window.
  void clickWindowAt(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }
  // Aims at the middle of target but hands the click to the window, so whatever covers that point
  // takes it instead. The target must be shown and laid out first, or its position means nothing.
  void click(QWidget& target) { clickWindowAt(inWindow(target, centreOf(target))); }
  // The index counts from 0 in the order the actions were given, which is also left to right on
  // the screen.
  static QPushButton* button(const AppMessageDialogContainer& box, std::size_t i) { return box.actionButtons().at(i); }
  // Captions come in the order of the action list, so one comparison checks the number of buttons,
  // their texts and their order.
  static std::vector<std::string> captions(const AppMessageDialogContainer& box) {
    std::vector<std::string> texts;
    for (const auto* b : box.actionButtons()) texts.push_back(b->text().toStdString());
    return texts;
  }

  // Declared first and so destroyed last of these members: the children it owns may still refer to
  // the others until then, such as the click counter.
  QWidget window;
  QPushButton* contentButton = nullptr;
  DialogStack* stack = nullptr;
  int contentClicks = 0;
};

// Dialogs leave in three ways: pop takes the top one, close a given one wherever it stands,
// closeAll all that remain. With first, second and third open, pop leaves first and second, and
// close(first) then leaves second on top.
TEST_F(DialogTest, StackPushesPopsAndClosesAll) {
  EXPECT_FALSE(stack->isVisible()) << "an empty stack takes no input";
  auto* first = stack->push(new QLabel("first"));
  auto* second = stack->push(new QLabel("second"));
  auto* third = stack->push(new QLabel("third"));
  EXPECT_EQ(stack->count(), 3);
  EXPECT_EQ(stack->top(), third);
  EXPECT_TRUE(stack->isVisible());
  EXPECT_EQ(stack->geometry(), window.rect()) << "it covers the window";

  stack->pop();
  EXPECT_EQ(stack->dialogs(), (std::vector<QWidget*>{first, second}));
  // The pointer is still used after pop, which works only because a popped dialog is deleted later
  // and not inside pop.
  EXPECT_FALSE(third->isVisible()) << "hidden at once";
  EXPECT_TRUE(stack->close(first));
  // Closing a dialog that has already left the stack is answered with false and changes nothing.
  EXPECT_FALSE(stack->close(first)) << "closed already";
  EXPECT_EQ(stack->top(), second);

  stack->push(new QLabel("fourth"));
  stack->closeAll();
  EXPECT_EQ(stack->count(), 0);
  EXPECT_EQ(stack->top(), nullptr);
  EXPECT_FALSE(stack->isVisible());
  stack->pop();  // nothing open: nothing happens
  // Runs the deferred deletions of the closed dialogs while the stack and the window still exist.
  flushDeletes();
}

TEST_F(DialogTest, StackFollowsTheWindowsSize) {
  auto* dialog = stack->push(new QLabel("dialog"));
  window.resize(1200, 800);
  // The new size reaches the stack through events, so they are processed before the geometries are
  // read.
  QCoreApplication::processEvents();
  EXPECT_EQ(stack->geometry(), window.rect());
  // Geometry is measured in the parent and rect() starts at 0, 0, so the two are equal when the
  // widget around the dialog fills the stack: 0, 0, 1200 x 800 here.
  EXPECT_EQ(dialog->parentWidget()->geometry(), stack->rect());
}

TEST_F(DialogTest, BarrierSwallowsClicksOnTheScreenBelow) {
  clickWindowAt({20, 20});
  // Proves that the point hits the button at all. Without it the unchanged count under the dialog
  // would prove nothing, so the test stops here if it fails.
  ASSERT_EQ(contentClicks, 1);
  stack->push(new QLabel("modal"));
  clickWindowAt({20, 20});
  EXPECT_EQ(contentClicks, 1);
  EXPECT_EQ(stack->count(), 1) << "a click on the barrier does not close the dialog";
  // The same point works again once the stack is empty, so the count runs 1, 1, 2.
  stack->closeAll();
  clickWindowAt({20, 20});
  EXPECT_EQ(contentClicks, 2);
}

TEST_F(DialogTest, BarrierKeepsTheKeyboardFromTheScreenBelow) {
  // Takes the button out of the Tab order, so that the line edit is the place under the dialog
  // where a Tab that got through would land.
  contentButton->setFocusPolicy(Qt::NoFocus);
  auto* field = new QLineEdit(&window);
  // The field is not in the layout, so it is placed by hand, and a child added to a window already
  // shown stays hidden until show() is called.
  field->setGeometry(20, 20, 200, 24);
  field->show();
  // A label takes no focus, so the dialog offers the keys no receiver of its own. They must still
  // not fall through to the field.
  stack->push(new QLabel("modal"));
  QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
  for (const char c : std::string("typed")) QTest::keyClick(window.windowHandle(), c);
  EXPECT_EQ(field->text(), "") << "neither Tab nor typing reaches a field under the dialog";
}

TEST_F(DialogTest, OfFindsTheStackOfAWidgetsWindowAlsoFromInsideADialog) {
  auto* inside = new QLabel("inside");
  stack->push(inside);
  EXPECT_EQ(DialogStack::of(contentButton), stack);
  EXPECT_EQ(DialogStack::of(inside), stack);
  // A second top-level widget without a stack. The answer for it is null and not the stack of the
  // other window.
  QWidget elsewhere;
  EXPECT_EQ(DialogStack::of(&elsewhere), nullptr);
}

TEST_F(DialogTest, ErrorShowsTheIconTheTitleLargeAndTheMessageAndOkClosesIt) {
  // The QPointer turns null by itself when the dialog is deleted, which the last check relies on.
  // The raw pointer serves the calls before that.
  const QPointer<MessageDialog> shown = MessageDialog::showError(*contentButton, "Choose 48kHz file.", "Invalid File");
  MessageDialog* dialog = shown.data();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(stack->top(), dialog);
  EXPECT_EQ(dialog->title(), "Invalid File");
  EXPECT_EQ(dialog->message(), "Choose 48kHz file.");
  // The cast gives null both for a missing icon and for one of another type, so the assertion
  // below covers both before the path is read.
  const auto* icon = dynamic_cast<const AssetImage*>(dialog->icon());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->assetPath(), AppImages::illegalDeviceIcon);
  EXPECT_EQ(captions(*dialog), (std::vector<std::string>{"OK"}));
  click(*button(*dialog, 0));
  EXPECT_EQ(stack->count(), 0);
  // The click closes the dialog while its own button is still handling the signal, so the object
  // cannot be deleted on the spot. It is gone only after the deferred deletions have run.
  flushDeletes();
  EXPECT_EQ(shown, nullptr);
}

TEST_F(DialogTest, DoneShowsDoneWithOkAndNothingElse) {
  MessageDialog* dialog = MessageDialog::showDone(*contentButton).data();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Done!");
  EXPECT_EQ(dialog->message(), "");
  // No icon is reported as null, not as an empty image.
  EXPECT_EQ(dialog->icon(), nullptr);
  EXPECT_EQ(captions(*dialog), (std::vector<std::string>{"OK"}));
  click(*button(*dialog, 0));
  EXPECT_EQ(stack->count(), 0);
}

TEST_F(DialogTest, OkClosesItsOwnDialogEvenWhenAnotherIsAbove) {
  MessageDialog* error = MessageDialog::showError(*contentButton, "", "Error").data();
  MessageDialog* done = MessageDialog::showDone(*contentButton).data();
  ASSERT_NE(error, nullptr);
  // The other dialog covers this one, so a click through the window would hit the upper dialog.
  // The event goes straight to the covered button instead.
  QTest::mouseClick(button(*error, 0), Qt::LeftButton);
  // Taking the top dialog would have left the error. What remains shows that the button closes the
  // dialog it belongs to.
  EXPECT_EQ(stack->dialogs(), (std::vector<QWidget*>{done}));
}

TEST_F(DialogTest, ActionsAreGreyButtonsInOrderAtTheRightThatCallTheirHandlers) {
  std::vector<std::string> chosen;
  MessageDialogOptions options;
  options.message = "Do you want to overwrite the original file or create a new file?";
  // Each action is a handler followed by its caption, and a null handler is allowed. The handlers
  // refer to a local of this test, so they must not run after it ends.
  options.actions = {{[&] { chosen.push_back("create"); }, "Create"},
                     {[&] { chosen.push_back("overwrite"); }, "Overwrite"},
                     {nullptr, "Cancel"}};
  MessageDialog* dialog = MessageDialog::show(*contentButton, "Resample to 48 kHz", std::move(options)).data();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), QSize(520, 160));
  EXPECT_EQ(captions(*dialog), (std::vector<std::string>{"Create", "Overwrite", "Cancel"}));
  // Starts below 0 so that a first button standing at x = 0 passes too.
  int left = -1;
  for (auto* b : dialog->actionButtons()) {
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << "Tab reaches it; a click does not take the focus";
    EXPECT_GE(b->width(), 80);
    EXPECT_GE(b->height(), 30);
    EXPECT_GT(b->x(), left) << "left to right in list order";
    left = b->x();
  }
  // A button's position is relative to its parent, so it is mapped to the dialog before it is
  // compared with the 520 x 160 size: the right edge must lie beyond 480 and the top below 80.
  const QRect last(button(*dialog, 2)->mapTo(dialog, QPoint(0, 0)), button(*dialog, 2)->size());
  EXPECT_GT(last.right(), 520 - 40) << "the footer ends at the right";
  EXPECT_GT(last.top(), 160 / 2) << "the footer is at the bottom";

  // These handlers only record. The second click can find its button because the first one leaves
  // the dialog open.
  click(*button(*dialog, 1));
  click(*button(*dialog, 2));  // no handler: nothing happens
  EXPECT_EQ(chosen, (std::vector<std::string>{"overwrite"}));
  EXPECT_EQ(stack->count(), 1) << "the handlers close the dialog, or not";
}

TEST_F(DialogTest, WithoutActionsThereIsNoFooterAndTheTextsStandInTheMiddle) {
  MessageDialogOptions options;
  options.message = "The Mirel is in File Transfer Mode.";
  options.icon = new AssetImage(std::string(AppImages::fileTransferModeIcon));
  MessageDialog* dialog = MessageDialog::show(*contentButton, "File Transfer Mode", std::move(options)).data();
  ASSERT_NE(dialog, nullptr);
  // The footer widget exists without actions too and is merely hidden, so it can be asked for
  // here.
  EXPECT_FALSE(dialog->footer()->isVisible());
  const QRect icon = dialog->icon()->geometry();
  // The middle of the 160 high dialog is 80. Room kept for a footer would move the icon up, and
  // the tolerance of 2 takes in rounding.
  EXPECT_NEAR(icon.center().y(), 160 / 2, 2);
}

TEST_F(DialogTest, ContentReplacesTheMessage) {
  AppMessageDialogOptions options;
  options.message = "hidden";
  options.content = new QLabel("Execute SD Card Quick Test?");
  auto* box = new AppMessageDialogContainer("SD Card Quick Test", options);
  stack->push(box);
  // A widget counts as visible only when all its parents are, so this is asked after the box is on
  // the stack.
  EXPECT_TRUE(box->content()->isVisible());
  box->setContent(nullptr);
  EXPECT_EQ(box->content(), nullptr);
  // The message is kept while the content stands in its place, so taking the content away loses
  // nothing.
  EXPECT_EQ(box->message(), "hidden");
}

TEST_F(DialogTest, ActionsMayReplaceTheActionsOfTheirOwnBox) {
  auto* box = new AppMessageDialogContainer("SD Card Quick Test");
  int stops = 0;
  // The Execute handler replaces the very list it is stored in while it runs. That works only if
  // the running handler and the clicked button outlive the call.
  box->setActions({{[&] { box->setActions({{[&] { ++stops; }, "Stop"}}); }, "Execute"}});
  stack->push(box);
  click(*button(*box, 0));
  // The replaced button goes with the deferred deletions, after its click has finished. The next
  // click then meets only the new one.
  flushDeletes();  // the Execute button is gone now
  EXPECT_EQ(captions(*box), (std::vector<std::string>{"Stop"}));
  click(*button(*box, 0));
  EXPECT_EQ(stops, 1);
}

TEST_F(DialogTest, WithoutAStackNothingIsShownAndTheLogSaysSo) {
  QWidget lonely;
  EXPECT_EQ(MessageDialog::showDone(lonely), nullptr);
  // The whole log is compared, so a missing line and an extra one both fail. The title in it tells
  // which dialog was lost.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"No dialog stack to show \"Done!\""}));
}

TEST_F(DialogTest, OpenBuildsTheDialogOnTheStackOfTheContextsWindowOrNothingWithoutOne) {
  // The second argument is the name used in the log line; what follows goes to the constructor of
  // the dialog, so "opened" becomes the label's text.
  QPointer<QLabel> opened = DialogStack::open<QLabel>(*contentButton, "a label", "opened");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(stack->top(), opened.data());
  EXPECT_EQ(opened->text(), "opened");

  QWidget lonely;
  EXPECT_EQ(DialogStack::open<QLabel>(lonely, "a label", "lost"), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"No dialog stack to show a label"}));
}

TEST_F(DialogTest, ContentDialogFramesTitleContentAndBothButtonGroups) {
  auto* ok = new AppImageButton(std::string(AppImages::okButtonOff));
  auto* cancel = new AppImageButton(std::string(AppImages::cancelButtonOff));
  auto* defaults = new AppImageButton(std::string(AppImages::defaultMidiSettingsButtonOff));
  auto* content = new QLabel("grid");
  // The actions in the first list stand at the right and those in the last at the left. 590 is the
  // height; the width of 720 is not passed.
  auto* dialog = new AppContentDialog(content, std::string(AppImages::midiParameterMappi), {ok, cancel}, 590, {defaults});
  stack->push(dialog);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->size(), QSize(720, 590));
  EXPECT_EQ(dialog->titleRow()->geometry(), QRect(0, 0, 720, 41));
  // The button row starts at 590 - 64 = 526 and the title row ends at 41, so the content has the
  // room between them.
  EXPECT_EQ(dialog->buttonRow()->geometry(), QRect(0, 590 - 64, 720, 64));
  EXPECT_GE(content->geometry().top(), 41);
  // QRect::bottom() is the last row inside the rectangle, so content that ends right above the
  // buttons has 525 here.
  EXPECT_LE(content->geometry().bottom(), 590 - 64);
  EXPECT_LT(defaults->x(), 720 / 2) << "leading actions from the left";
  EXPECT_LT(ok->x(), cancel->x()) << "actions in list order";
  EXPECT_GT(cancel->geometry().right(), 720 - 40) << "ending at the right";
  EXPECT_EQ(ok->geometry().bottom(), defaults->geometry().bottom()) << "buttons on the row's lower edge";
  EXPECT_GT(ok->geometry().bottom(), 64 / 2);
  // In the 1000 x 700 stack the dialog stands at 140, 55. Both centres then come out as 499, 349,
  // since QRect::center() rounds both down alike.
  EXPECT_EQ(dialog->geometry().center(), stack->rect().center()) << "centred over the barrier";
}

// --- the keyboard in dialogs --------------------------------------------------------------

struct KeyCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // Lets GoogleTest print a failing row by its name instead of by its raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }
  std::vector<std::string> captions;
  Qt::Key key;
  std::string pressed;  // the caption pressed, empty: none
};

// Joins the window fixture with one row of the table below.
class DialogKeys : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

// Enter presses "OK" and Escape "Cancel", or the only button of a notice; a dialog
// without them waits for a choice.
TEST_P(DialogKeys, EnterPressesOkAndEscapeCancel) {
  std::vector<std::string> pressed;
  std::vector<DialogAction> actions;
  // Each handler copies its caption and records it, so the list shows which button was pressed and
  // how often.
  for (const auto& caption : GetParam().captions)
    actions.push_back({[&pressed, caption] { pressed.push_back(caption); }, caption});
  MessageDialogOptions options;
  options.actions = std::move(actions);
  ASSERT_NE(MessageDialog::show(*contentButton, "Question", std::move(options)), nullptr);
  // Delivers what opening the dialog has posted, so the key meets a settled dialog.
  QCoreApplication::sendPostedEvents();
  QTest::keyClick(window.windowHandle(), GetParam().key);
  // An empty caption stands for an empty list, not for a list holding one empty text.
  const std::vector<std::string> expected =
      GetParam().pressed.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().pressed};
  EXPECT_EQ(pressed, expected);
  EXPECT_EQ(contentClicks, 0) << "the key stays in the dialog";
}

// Qt has separate codes for Return and for Enter on the keypad, so each has a row. Being alone is
// not enough for a button to answer Escape: a lone "OK" does, a lone "Stop" does not.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    ::testing::Values(KeyCase{"EnterOk", {"OK", "Cancel"}, Qt::Key_Return, "OK"},
                      KeyCase{"KeypadEnterOk", {"OK", "Cancel"}, Qt::Key_Enter, "OK"},
                      KeyCase{"EscapeCancel", {"OK", "Cancel"}, Qt::Key_Escape, "Cancel"},
                      KeyCase{"EscapeOnANotice", {"OK"}, Qt::Key_Escape, "OK"},
                      KeyCase{"EnterWithoutOk", {"Reset", "Cancel"}, Qt::Key_Return, ""},
                      KeyCase{"EscapeResample", {"Create", "Overwrite", "Cancel"}, Qt::Key_Escape, "Cancel"},
                      KeyCase{"EscapeWithoutCancel", {"Stop"}, Qt::Key_Escape, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

TEST_F(DialogTest, TabGoesRoundTheDialogsButtonsAndEnterPressesTheFocusedOne) {
  std::vector<std::string> pressed;
  MessageDialogOptions options;
  for (const char* caption : {"Create", "Overwrite", "Cancel"})
    options.actions.push_back({[&pressed, caption] { pressed.emplace_back(caption); }, caption});
  MessageDialog* dialog = MessageDialog::show(*contentButton, "Resample to 48 kHz", std::move(options)).data();
  ASSERT_NE(dialog, nullptr);
  QCoreApplication::sendPostedEvents();
  std::vector<std::string> focused;
  // One Tab more than there are buttons, so the fourth shows that the focus goes round to the
  // first.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    // No focus at all, a widget of another type and a button of the window below all count as
    // outside.
    focused.push_back(button != nullptr && dialog->isAncestorOf(button) ? button->text().toStdString() : "outside");
  }
  EXPECT_EQ(focused, (std::vector<std::string>{"Create", "Overwrite", "Cancel", "Create"}));
  // The four Tabs ended on Create, so one step back goes round to Cancel. Return then presses
  // Cancel because it has the focus, though Return is not its key otherwise.
  QTest::keyClick(window.windowHandle(), Qt::Key_Backtab);
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(pressed, std::vector<std::string>{"Cancel"});
}

TEST_F(DialogTest, TheFocusGoesBackWhereItWasWhenTheLastDialogCloses) {
  auto* field = new QLineEdit(&window);
  // The field must be visible before it can really take the focus, and the window is on screen
  // already.
  field->show();
  field->setFocus(Qt::TabFocusReason);
  MessageDialog::showDone(*contentButton);
  // Two dialogs, so that closing the first can be told from closing the last: only the last gives
  // the focus back to the field.
  MessageDialog::showDone(*contentButton);
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(field->hasFocus());
  // Escape closes the upper dialog through its only button, OK.
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(stack->count(), 1);
  EXPECT_FALSE(field->hasFocus()) << "the dialog below has it";
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(stack->count(), 0);
  EXPECT_TRUE(field->hasFocus());
}

TEST_F(DialogTest, ContentDialogTabsThroughItsContentThenItsButtonsAndMarksOkAndCancel) {
  int oks = 0;
  int cancels = 0;
  auto* content = new QWidget;
  auto* inside = new QLineEdit(content);
  auto* ok = contentDialogButton(AppImages::okButtonOff, [&] { ++oks; }, DialogKey::accept);
  auto* cancel = contentDialogButton(AppImages::cancelButtonOff, [&] { ++cancels; }, DialogKey::reject);
  // A button without a key and without a handler: it takes its turn in the Tab order but answers
  // neither Enter nor Escape.
  auto* other = contentDialogButton(AppImages::defaultMidiSettingsButtonOff, nullptr);
  auto* dialog =
      new AppContentDialog(content, std::string(AppImages::midiParameterMappi), {ok, cancel}, 590, {other});
  stack->push(dialog);
  QCoreApplication::sendPostedEvents();
  // The title is an image, so its print is given to assistive tools as text.
  EXPECT_EQ(dialog->accessibleName(), "MIDI PARAMETER MAPPING");
  std::vector<QWidget*> order;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  // The extra button is passed last but stands at the left of the row, so Tab reaches it before OK
  // and Cancel.
  EXPECT_EQ(order, (std::vector<QWidget*>{inside, other, ok, cancel}));
  QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
  // The fifth Tab goes round to the field. The test stops if it does not, since the two keys below
  // are meant to start from a field and not from a button.
  ASSERT_EQ(QApplication::focusWidget(), inside);
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  // The cancel handler only counts, so the dialog is still open and can take a second key.
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(oks, 1) << "Enter in a field that does not use it presses OK";
}

}  // namespace
}  // namespace ui
