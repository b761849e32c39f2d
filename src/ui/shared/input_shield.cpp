/*
 * Stops pointer events by accepting them and returning true from event(), so neither the widget's
 * own handlers nor its parent get them; other events take QWidget's usual path.
 */
#include "ui/shared/input_shield.h"

namespace ui {

bool isPointerEvent(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

InputShield::InputShield(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, Qt sends moves only while a button is held.
  setMouseTracking(true);
}

bool InputShield::event(QEvent* e) {
  if (isPointerEvent(*e)) {
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace ui
