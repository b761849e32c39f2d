#include "ui/shared/dialog/dialog_stack.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>

#include "constants/app_styles.h"
#include "core/log.h"
#include "ui/shared/input_shield.h"
#include "ui/shared/look.h"

namespace ui {

// One open dialog: the dimmed barrier over everything below, swallowing the pointer and
// the keyboard, and the dialog centred on it.
class DialogLayer final : public QWidget {
 public:
  DialogLayer(QWidget* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    setFocusPolicy(Qt::StrongFocus);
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
    if (isPointerEvent(*e) || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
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
  if (layer != nullptr) {
    layer->hide();
    layer->deleteLater();
  }
  if (layers_.empty()) {
    hide();
  } else if (DialogLayer* below = layers_.back().data()) {
    below->setFocus(Qt::OtherFocusReason);
  }
}

// Layers deleted from outside (with their window, say) leave null entries.
void DialogStack::prune() {
  std::erase_if(layers_, [](const QPointer<DialogLayer>& layer) { return layer == nullptr; });
}

}  // namespace ui
