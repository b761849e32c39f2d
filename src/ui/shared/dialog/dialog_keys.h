#pragma once

class QAbstractButton;
class QWidget;

namespace ui {

// What Enter and Escape press in a dialog. A dialog marks its buttons: Enter presses the
// focused button, or else the dialog's accept button (its "OK"); Escape presses the
// reject button (its "Cancel"), or the accept button when that is the dialog's only
// button (a notice that only says "OK"). The dialog stack's layer reads the marks; the
// marks go with their buttons. UI thread only.
enum class DialogKey { accept, reject };

void setDialogKey(QAbstractButton& button, DialogKey key);

// The shown, enabled button of `dialog` marked `key`; null when there is none.
QAbstractButton* dialogButton(const QWidget& dialog, DialogKey key);

// Presses what `key` (Qt::Key_Return, Qt::Key_Enter or Qt::Key_Escape) presses in
// `dialog`, as a click does; false when it presses nothing.
bool pressDialogKey(QWidget& dialog, int key);

}  // namespace ui
