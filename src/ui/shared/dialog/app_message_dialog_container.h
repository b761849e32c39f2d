#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/shared/elevated_button.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace ui {

// One button of a message box: what a click does and its caption.
struct DialogAction {
  std::function<void()> onTap;
  std::string text;
};

struct AppMessageDialogOptions {
  std::string message;
  QWidget* icon = nullptr;     // taken over
  QWidget* content = nullptr;  // taken over; replaces the message
  std::vector<DialogAction> actions;
};

// A message box 520 x 160, dark with a thin light frame: the icon beside a large title
// (28) and the message (13) or the content, and, when there are actions, a footer of grey
// buttons at the right. Without actions the texts sit in the middle of the box; with
// them, above the footer. In a dialog, Enter presses its "OK" and Escape its "Cancel"
// (dialog_keys.h); assistive tools name the box by its title.
class AppMessageDialogContainer : public QWidget {
 public:
  static constexpr int boxWidth = 520;
  static constexpr int boxHeight = 160;

  explicit AppMessageDialogContainer(std::string title, AppMessageDialogOptions options = {},
                                     QWidget* parent = nullptr);

  void setTitle(const std::string& title);
  void setMessage(const std::string& message);
  // Replaces the message (and any earlier content); null shows the message again.
  void setContent(QWidget* content);
  // New buttons; the old ones go on a later turn (one of them may be calling this).
  void setActions(std::vector<DialogAction> actions);

  QString title() const;
  QString message() const;
  QWidget* icon() const { return icon_; }
  QWidget* content() const { return content_; }
  QWidget* footer() const { return footer_; }
  std::vector<QPushButton*> actionButtons() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange();
  void showMessageOrContent();

  QWidget* icon_;
  QLabel* title_;
  QLabel* message_;
  QWidget* content_ = nullptr;
  QVBoxLayout* texts_;
  QWidget* footer_;
  QHBoxLayout* footerRow_;
  QVBoxLayout* column_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace ui
