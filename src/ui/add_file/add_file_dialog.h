#pragma once

#include <functional>

#include "ui/add_file/add_file_model.h"
#include "ui/shared/dialog/app_message_dialog_container.h"

class QLabel;

namespace ui {

// The progress dialog of adding a sound to a pad: a message box titled after the pad,
// what is happening under it and, while converting and copying, a bar of the share
// done; its buttons are the step's (Cancel, disabled once the card is being written;
// Replace and Keep; OK at the end). It shows what it is given and reports presses; a
// text longer than the message box holds makes it taller.
// UI thread only.
class AddFileDialog : public AppMessageDialogContainer {
 public:
  static constexpr int barWidth = 360;
  static constexpr int barHeight = 12;

  explicit AddFileDialog(std::function<void(AddFileButton)> onPress, QWidget* parent = nullptr);

  void present(const AddFileView& view);

  QLabel* text() const { return text_; }
  QWidget* bar() const;
  // The share the bar shows, 0 to 1; none while it is hidden.
  std::optional<double> barFraction() const;

 private:
  class Bar;
  void fitText();

  std::function<void(AddFileButton)> onPress_;
  QLabel* text_;
  Bar* bar_;
  std::optional<AddFileView> shown_;
};

}  // namespace ui
