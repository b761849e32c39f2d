#include "app/first_paint_log.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include "core/log.h"

namespace app {

namespace {

// Sees the window's first paint event and logs on the loop's next turn, once the
// whole frame (the window's children too) has been painted and handed to the screen.
class FirstPaintWatch final : public QObject {
 public:
  explicit FirstPaintWatch(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        core::log(kFirstPaintLine);
        deleteLater();
      });
    }
    return false;
  }
};

}  // namespace

void logFirstPaint(QWidget& window) { new FirstPaintWatch(window); }

}  // namespace app
