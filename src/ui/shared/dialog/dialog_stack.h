#pragma once

#include <QPointer>
#include <QWidget>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class DialogLayer;

// The application's dialogs, drawn inside the main window: a child of the window that
// covers it, where every dialog is a layer of its own with a dimmed barrier under the
// dialog. Clicks on a barrier do nothing, so a dialog closes only through its own actions
// or when the screen closes all dialogs. The newest dialog is on top. Hidden while empty.
//
// Closing hides a dialog at once and deletes it on a later turn of the loop, because the
// button that closes a dialog usually belongs to it. The keyboard stays in the topmost
// dialog while it is open (Tab goes round its controls, Enter and Escape press its
// buttons, see dialog_keys.h); when the last one closes, the focus goes back where it
// was before the first opened. UI thread only.
class DialogStack : public QWidget {
 public:
  explicit DialogStack(QWidget* window);

  // Shows `dialog` above everything open and takes it over. Returns it.
  QWidget* push(QWidget* dialog);
  // Closes the topmost dialog; nothing when none is open.
  void pop();
  // Closes `dialog` when it is open here; false when it is not.
  bool close(const QWidget* dialog);
  // Closes every dialog, until the screen below is on top again.
  void closeAll();

  int count() const;
  // The topmost dialog, null when none is open.
  QWidget* top() const;
  // The dialogs from the bottom up.
  std::vector<QWidget*> dialogs() const;

  // The stack of the window that holds `widget` (also from inside a dialog); null when
  // that window has none.
  static DialogStack* of(const QWidget* widget);
  // Closes `dialog` in the stack of its own window, as its own buttons do; false when it
  // is not open there (or is null).
  static bool closeOwn(const QWidget* dialog);
  // Builds a D from `args` and opens it on the stack of `context`'s window, as a
  // dialog's show() does; returns it while it is open. Null when that window has no
  // stack: nothing is built, and the log names `what` was not shown.
  template <class D, class... Args>
  static QPointer<D> open(QWidget& context, std::string_view what, Args&&... args) {
    DialogStack* stack = of(&context);
    if (stack == nullptr) {
      logNoStack(what);
      return nullptr;
    }
    auto* dialog = new D(std::forward<Args>(args)...);
    stack->push(dialog);
    return dialog;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void logNoStack(std::string_view what);
  void removeLayer(std::size_t index);
  void prune();

  std::vector<QPointer<DialogLayer>> layers_;
  QPointer<QWidget> focusBefore_;  // where the focus was when the first dialog opened
};

}  // namespace ui
