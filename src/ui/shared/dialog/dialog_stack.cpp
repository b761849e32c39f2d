#include "ui/shared/dialog/dialog_stack.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>

#include "constants/app_styles.h"
#include "core/log.h"
#include "ui/shared/dialog/dialog_keys.h"
#include "ui/shared/input_shield.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

// One open dialog: the dimmed barrier over everything below, swallowing the pointer and
// the keyboard, and the dialog centred on it. It takes the keyboard focus when the dialog
// opens (assistive tools name it by the dialog); Tab and Shift+Tab go round the dialog's
// controls and never leave it; Enter and Escape that no control used press the dialog's
// buttons (dialog_keys.h).
class DialogLayer final : public QWidget {
 public:
  DialogLayer(QWidget* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(dialog->accessibleName());
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog, 0, 0, Qt::AlignCenter);
  }

  QWidget* dialog() const { return dialog_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), appColor(constants::AppColors::barrier));
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      // Keys that the focused control did not use end here; from the layer itself Tab
      // goes into the dialog.
      const auto* key = static_cast<QKeyEvent*>(e);
      const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      if (plain && key->key() == Qt::Key_Backtab) focusNextPrevChild(false);
      if (plain && key->key() == Qt::Key_Tab) focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
        pressDialogKey(*dialog_, key->key());
    }
    if (isPointerEvent(*e) || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }
  bool focusNextPrevChild(bool next) override {
    if (!moveFocusWithin(*dialog_, next)) setFocus(Qt::OtherFocusReason);
    return true;
  }

 private:
  QWidget* dialog_;
};

DialogStack::DialogStack(QWidget* window) : QWidget(window) {
  setGeometry(window->rect());
  window->installEventFilter(this);
  hide();
}

QWidget* DialogStack::push(QWidget* dialog) {
  prune();
  // The focus goes back where it was once the last dialog has closed.
  QWidget* focused = QApplication::focusWidget();
  if (layers_.empty() && focused != nullptr && !isAncestorOf(focused)) focusBefore_ = focused;
  auto* layer = new DialogLayer(dialog, this);
  layer->setGeometry(rect());
  layers_.emplace_back(layer);
  show();
  raise();
  layer->show();
  layer->raise();
  layer->setFocus(Qt::OtherFocusReason);
  return dialog;
}

void DialogStack::pop() {
  prune();
  if (!layers_.empty()) removeLayer(layers_.size() - 1);
}

bool DialogStack::close(const QWidget* dialog) {
  prune();
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const DialogLayer* layer = layers_[i].data();
    if (layer != nullptr && layer->dialog() == dialog) {
      removeLayer(i);
      return true;
    }
  }
  return false;
}

void DialogStack::closeAll() {
  prune();
  while (!layers_.empty()) removeLayer(layers_.size() - 1);
}

int DialogStack::count() const {
  int open = 0;
  for (const auto& layer : layers_)
    if (layer != nullptr) ++open;
  return open;
}

QWidget* DialogStack::top() const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
    if (const DialogLayer* layer = it->data()) return layer->dialog();
  return nullptr;
}

std::vector<QWidget*> DialogStack::dialogs() const {
  std::vector<QWidget*> open;
  for (const auto& layer : layers_)
    if (const DialogLayer* l = layer.data()) open.push_back(l->dialog());
  return open;
}

DialogStack* DialogStack::of(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  for (QObject* child : widget->window()->children())
    if (auto* stack = dynamic_cast<DialogStack*>(child)) return stack;
  return nullptr;
}

void DialogStack::logNoStack(std::string_view what) {
  core::log("No dialog stack to show " + std::string(what));
}

bool DialogStack::closeOwn(const QWidget* dialog) {
  DialogStack* stack = of(dialog);
  return stack != nullptr && stack->close(dialog);
}

bool DialogStack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    for (const auto& layer : layers_)
      if (DialogLayer* l = layer.data()) l->setGeometry(rect());
  }
  return QWidget::eventFilter(watched, event);
}

void DialogStack::removeLayer(std::size_t index) {
  DialogLayer* layer = layers_[index].data();
  layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(index));
  // The focus moves before the layer hides, so it never falls to whatever Qt picks.
  const bool hadFocus = layer != nullptr && (layer->hasFocus() || layer->isAncestorOf(QApplication::focusWidget()));
  if (hadFocus) {
    if (layers_.empty()) {
      if (QWidget* before = focusBefore_.data(); before != nullptr && before->isEnabled() && before->isVisible()) {
        before->setFocus(Qt::OtherFocusReason);
      } else if (QWidget* window = this->window(); window != nullptr) {
        window->setFocus(Qt::OtherFocusReason);
      }
    } else if (DialogLayer* below = layers_.back().data()) {
      below->setFocus(Qt::OtherFocusReason);
    }
  }
  if (layer != nullptr) {
    layer->hide();
    layer->deleteLater();
  }
  if (layers_.empty()) {
    focusBefore_.clear();
    hide();
  }
}

// Layers deleted from outside (with their window, say) leave null entries.
void DialogStack::prune() {
  std::erase_if(layers_, [](const QPointer<DialogLayer>& layer) { return layer == nullptr; });
}

}  // namespace ui
