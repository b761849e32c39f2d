#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shared/dialog/dialog_keys.h"

namespace ui {

class AppImageButton;

// The frame of the editing dialogs: a dark panel 720 wide and `height` high with corners
// of 5: the title picture in a row 41 high, the content filling the middle, and a button
// row 64 high with the leading actions from the left and the actions ending at the right,
// buttons at its lower edge. Tab goes through the content, then the buttons; assistive
// tools name it by its title picture's text.
class AppContentDialog : public QWidget {
 public:
  static constexpr int dialogWidth = 720;
  static constexpr int titleRowHeight = 41;
  static constexpr int buttonRowHeight = 64;

  AppContentDialog(QWidget* content, std::string titleImage, std::vector<QWidget*> actions, int height,
                   std::vector<QWidget*> leadingActions = {}, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  QWidget* titleRow() const { return titleRow_; }
  QWidget* buttonRow() const { return buttonRow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  QWidget* titleRow_;
  QWidget* buttonRow_;
};

// A button of the editing dialogs: the image of its caption, at the image's size, calling
// `onTap` when clicked; `key` makes it what Enter or Escape presses in the dialog.
AppImageButton* contentDialogButton(std::string_view image, std::function<void()> onTap,
                                    std::optional<DialogKey> key = std::nullopt);

}  // namespace ui
