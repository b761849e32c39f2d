/*
 * Keeps a button's role as a dynamic property on the button itself and looks it up again among the
 * dialog's descendants at every key press, so no table has to follow buttons that come and go.
 */
#include "ui/shared/dialog/dialog_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVariant>
#include <vector>

namespace ui {

namespace {

constexpr const char* keyProperty = "mirelDialogKey";

bool usable(const QAbstractButton& button) { return button.isVisible() && button.isEnabled(); }

std::vector<QAbstractButton*> usableButtons(const QWidget& dialog) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (usable(*button)) buttons.push_back(button);
  return buttons;
}

}  // namespace

void setDialogKey(QAbstractButton& button, DialogKey key) {
  button.setProperty(keyProperty, static_cast<int>(key));
}

QAbstractButton* dialogButton(const QWidget& dialog, DialogKey key) {
  for (QAbstractButton* button : usableButtons(dialog)) {
    // An unmarked button gives an invalid QVariant, whose toInt() is 0, the value of
    // DialogKey::accept; without isValid() it would pass for the accept button.
    const QVariant mark = button->property(keyProperty);
    if (mark.isValid() && mark.toInt() == static_cast<int>(key)) return button;
  }
  return nullptr;
}

bool pressDialogKey(QWidget& dialog, int key) {
  QAbstractButton* pressed = nullptr;
  if (key == Qt::Key_Escape) {
    pressed = dialogButton(dialog, DialogKey::reject);
    // Unmarked buttons count here too, so Escape does nothing in a dialog with "OK" and another
    // usable button.
    if (pressed == nullptr && usableButtons(dialog).size() == 1) pressed = dialogButton(dialog, DialogKey::accept);
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    pressed = focused != nullptr && dialog.isAncestorOf(focused) && usable(*focused)
                  ? focused
                  : dialogButton(dialog, DialogKey::accept);
  }
  if (pressed == nullptr) return false;
  // The click runs the button's handlers before it returns, and they may close the dialog, so
  // nothing here touches the dialog afterwards.
  pressed->click();
  return true;
}

}  // namespace ui
