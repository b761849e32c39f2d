/*
 * Builds message boxes and opens them on the dialog stack of the context's window. Every static
 * operation goes through MessageDialog::show, which finds the stack before it builds the dialog,
 * logs the text and then pushes. The boxes with a ready-made "OK" get that action only afterwards,
 * because it needs a pointer to the dialog it closes.
 */
#include "ui/shared/dialog/message_dialog.h"

#include "constants/app_images.h"
#include "core/log.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/dialog/dialog_stack.h"

namespace ui {

namespace {

AppMessageDialogOptions boxOptions(std::string message, QWidget* icon, std::vector<DialogAction> actions) {
  AppMessageDialogOptions options;
  options.message = std::move(message);
  options.icon = icon;
  options.actions = std::move(actions);
  return options;
}

// One log line per dialog shown: what the user was told, where no one can look at the
// window (an editor run offscreen, a report from a user). Line breaks are written \n.
void logShown(const std::string& title, const std::string& message) {
  std::string line = "Show dialog \"" + title + "\": ";
  for (const char c : message) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  core::log(line);
}

// A dialog whose only action, "OK", closes it.
QPointer<MessageDialog> showWithOk(QWidget& context, std::string title, std::string message, QWidget* icon) {
  MessageDialogOptions options;
  options.message = std::move(message);
  options.icon = icon;
  QPointer<MessageDialog> dialog = MessageDialog::show(context, std::move(title), std::move(options));
  // Null when the window has no dialog stack; there is then no dialog to give the action to.
  if (MessageDialog* shown = dialog.data()) {
    // The action holds a QPointer, not a plain pointer: should the dialog be gone when it runs,
    // closeOwn() gets null and returns false.
    shown->setActions({DialogAction{[dialog] { DialogStack::closeOwn(dialog.data()); }, "OK"}});
  }
  return dialog;
}

}  // namespace

MessageDialog::MessageDialog(std::string title, std::string message, QWidget* icon, std::vector<DialogAction> actions)
    : AppMessageDialogContainer(std::move(title), boxOptions(std::move(message), icon, std::move(actions))) {}

QPointer<MessageDialog> MessageDialog::show(QWidget& context, std::string title, MessageDialogOptions options) {
  DialogStack* stack = DialogStack::of(&context);
  if (stack == nullptr) {
    core::log("No dialog stack to show \"" + title + "\"");
    // The options took the icon over and no dialog will become its parent, so it has to be deleted
    // here; deleting a null icon does nothing.
    delete options.icon;
    return nullptr;
  }
  // Logs before the moves below, which leave both strings with unspecified contents.
  logShown(title, options.message);
  auto* dialog = new MessageDialog(std::move(title), std::move(options.message), options.icon, std::move(options.actions));
  stack->push(dialog);
  return dialog;
}

QPointer<MessageDialog> MessageDialog::showError(QWidget& context, std::string message, std::string title) {
  return showWithOk(context, std::move(title), std::move(message),
                    new AssetImage(std::string(constants::AppImages::illegalDeviceIcon)));
}

QPointer<MessageDialog> MessageDialog::showDone(QWidget& context) { return showWithOk(context, "Done!", "", nullptr); }

}  // namespace ui
