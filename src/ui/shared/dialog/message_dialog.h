#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "ui/shared/dialog/app_message_dialog_container.h"

namespace ui {

struct MessageDialogOptions {
  std::string message;
  QWidget* icon = nullptr;  // taken over
  std::vector<DialogAction> actions;
};

// A message box shown as a dialog on the dialog stack of `context`'s window. None of the
// operations waits for the dialog to close; an action that should close its dialog does
// so itself. Each returns the dialog while it is open (null when `context`'s window has
// no dialog stack, which is logged). Each dialog shown writes its title and message to
// the log ("Show dialog \"Firmware Too Old\": Firmware version is too old.\nPlease …").
class MessageDialog : public AppMessageDialogContainer {
 public:
  MessageDialog(std::string title, std::string message, QWidget* icon, std::vector<DialogAction> actions);

  static QPointer<MessageDialog> show(QWidget& context, std::string title, MessageDialogOptions options = {});
  // The error icon, `title` large, `message` under it, and "OK", which closes it. (The
  // message comes first.)
  static QPointer<MessageDialog> showError(QWidget& context, std::string message, std::string title);
  // "Done!" with "OK", which closes it.
  static QPointer<MessageDialog> showDone(QWidget& context);
};

}  // namespace ui
