#pragma once

// Files dropped on a widget as a file manager drops them: the drag enters, and when the
// widget takes it, the drop. Shared by the widget tests and the kernel cases' hands on
// the window.

#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace ui_test {

// Whether `target` took the drag of `urls` (and then the drop) at its centre.
inline bool dropUrls(QWidget& target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &dropped);
  return true;
}

}  // namespace ui_test
