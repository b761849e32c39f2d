/*
 * Finds the controls Tab can reach under a widget, moves the focus round them and decides when the
 * focus mark shows. The stops are gathered afresh from the widget tree at each move, so no control
 * has to register. The mark depends on one event filter on the application, created on first need,
 * which remembers whether the last input was a key.
 */
#include "ui/shared/keyboard_focus.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

#include "constants/app_styles.h"
#include "ui/shared/look.h"

namespace ui {

namespace {

constexpr double ringWidth = 2.0;

bool takesTab(const QWidget& widget) {
  // StrongFocus and WheelFocus contain the TabFocus bits, so they pass as well. A widget with a
  // focus proxy is left out: setFocus() on it would focus the proxy, and moveFocusWithin() would
  // not find the focused widget at that stop.
  return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.focusProxy() == nullptr;
}

void collect(const QWidget& parent, std::vector<QWidget*>& stops) {
  for (QObject* child : parent.children()) {
    if (!child->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(child);
    if (widget->isWindow() || widget->isHidden() || !widget->isEnabled()) continue;
    if (takesTab(*widget)) stops.push_back(widget);
    collect(*widget, stops);
  }
}

// Every scroll area around `widget` shows it.
void scrollIntoView(QWidget& widget) {
  for (QWidget* above = widget.parentWidget(); above != nullptr && !above->isWindow(); above = above->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(above)) scroll->ensureWidgetVisible(&widget, 0, 0);
}

// Whether the user's last input was a key; follows every key press and pointer press
// of the application.
class KeyboardUse final : public QObject {
 public:
  explicit KeyboardUse(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

  bool active() const { return active_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
      set(true);
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      set(false);
    }
    // The filter only watches: the base class returns false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
  }

 private:
  void set(bool active) {
    if (active == active_) return;
    active_ = active;
    // The focused control and its owner (a dial draws its field's mark) draw again.
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->update();
      if (QWidget* owner = focused->parentWidget()) owner->update();
    }
  }

  bool active_ = false;
};

// The filter belongs to the application object and dies with it; the QPointer then turns null, so
// watchKeyboardUse() can make a new one for a later application.
QPointer<KeyboardUse>& keyboardUse() {
  static QPointer<KeyboardUse> use;
  return use;
}

}  // namespace

std::vector<QWidget*> tabStops(const QWidget& root) {
  std::vector<QWidget*> stops;
  collect(root, stops);
  return stops;
}

bool moveFocusWithin(QWidget& root, bool next) {
  const std::vector<QWidget*> stops = tabStops(root);
  if (stops.empty()) return false;
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
  std::ptrdiff_t index = 0;
  if (at == stops.end()) {
    index = next ? 0 : count - 1;
  } else {
    // Adding count keeps the left side of % from going negative: with 3 stops, previous from 0 is
    // (0 - 1 + 3) % 3 = 2.
    index = ((at - stops.begin()) + (next ? 1 : -1) + count) % count;
  }
  QWidget* target = stops[static_cast<std::size_t>(index)];
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  scrollIntoView(*target);
  return true;
}

void watchKeyboardUse() {
  if (qApp == nullptr || keyboardUse() != nullptr) return;
  keyboardUse() = new KeyboardUse(qApp);
}

bool showsFocus(const QWidget& widget) {
  watchKeyboardUse();
  const KeyboardUse* use = keyboardUse().data();
  return widget.hasFocus() && use != nullptr && use->active();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(appColor(constants::AppColors::accent), ringWidth));
  // The pen is centred on the outline, so moving it in by half the width, 1, keeps the whole
  // stroke inside rect.
  const double inset = ringWidth / 2.0;
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
  painter.restore();
}

}  // namespace ui
