// The progress dialog on real widgets, offscreen: every text it is given is shown whole
// above its buttons, however many lines it takes, and the box is a message box's size
// while the text fits in one.
#include "ui/add_file/add_file_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <string>

#include "ui/widget_test.h"

namespace ui {
namespace {

struct TextCase {
  const char* name;
  // True asks for exactly the message box's size. False leaves the size unchecked: those rows
  // still have to show the whole text above the buttons, at whatever height that takes.
  AddFileView view;
  bool messageBoxSize;
};

class AddFileDialogText : public ui_test::WidgetTest, public ::testing::WithParamInterface<TextCase> {};

// Measures the laid-out label and buttons instead of comparing pixels, so it does not depend on
// how the font draws.
TEST_P(AddFileDialogText, ShowsAllOfItAboveTheButtons) {
  QWidget window;
  window.resize(1000, 800);
  // Declared after the window it is given, so it is destroyed first. A child widget on the stack
  // needs that order, since a parent still holding it would delete it.
  AddFileDialog dialog([](AddFileButton) {}, &window);
  dialog.present(GetParam().view);
  window.show();
  // Lets the pending layout and resize events run; geometry read before this could still be from
  // before the text was laid out.
  QCoreApplication::processEvents();
  QLabel& text = *dialog.text();
  // heightForWidth is the height the wrapped text needs at the width the label really got, so a
  // smaller label would lose lines.
  EXPECT_GE(text.height(), text.heightForWidth(text.width())) << "the text is cut";
  // The label and the buttons may have different parents, so both are mapped into the dialog's
  // coordinates before they are compared.
  const QRect shown(text.mapTo(&dialog, QPoint(0, 0)), text.size());
  for (const QPushButton* button : dialog.actionButtons()) {
    EXPECT_LT(shown.bottom(), button->mapTo(&dialog, QPoint(0, 0)).y()) << "the text runs into " << button->text().toStdString();
  }
  if (GetParam().messageBoxSize) {
    EXPECT_EQ(dialog.size(), QSize(AppMessageDialogContainer::boxWidth, AppMessageDialogContainer::boxHeight));
  }
}

const std::string kAdvice =
    "The Mirel's SD card did not appear on this computer.\nSee \"When the card does not appear\" in the Mirel "
    "Editor's README: check that the USB cable carries data, that this computer lets USB storage be used, and that "
    "the card works in the Mirel.";

// The rows grow from one line with a progress bar to the advice with a sentence in front of it.
// The last two are too tall for a message box.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddFileDialogText,
    ::testing::Values(
        TextCase{"OneLineAndTheBar", AddFileView{"Add a Sound to Pad 2", "Copying \"Kick.wav\" to SOUND_PAD/PAD2…", 0.5, {AddFileButton::cancel}, false, false}, true},
        TextCase{"OneLine", AddFileView{"Done!", "Pad 2 plays \"Kick.wav\".", std::nullopt, {AddFileButton::ok}, false, false}, true},
        TextCase{"FourLinesOfWhatToDo", AddFileView{"Sound Not Added", kAdvice, std::nullopt, {AddFileButton::ok}, false, true}, false},
        TextCase{"AndAWarningMore", AddFileView{"Done!", "Pad 2 plays \"Kick.wav\".\n" + kAdvice, std::nullopt, {AddFileButton::ok}, false, false}, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ui
