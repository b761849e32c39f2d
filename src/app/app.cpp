#include "app/app.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include "app/desktop_identity.h"
#include "app/editor.h"
#include "app/first_paint_log.h"
#include "app/qt_window_placement.h"
#include "app_host/quit_on_signals.h"
#include "app/window_centering.h"
#include "ui/main/main.h"
#include "ui/shared/look.h"

namespace app {

int App::run(int argc, char** argv) {
  QApplication application(argc, argv);
  setDesktopIdentity();
  // Ctrl-C and SIGTERM end the editor as closing its window does: everything below is
  // torn down, so the device's ports are closed.
  QuitOnSignals quitOnSignals(&application);
  // English (United States) only. The look is dark, and every text is set in pixels,
  // so the system's text size setting does not scale it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ui::installLook();

  Editor editor(&application);
  ui::Main& window = editor.window();

  QtWindowPlacement placement(window);
  setDesktopWindowCenter(placement);
  logFirstPaint(window);
  window.show();
  // The window system tells the frame (its title bar) only once the window is shown:
  // then the window is placed again if the frame does not fit the screen's free area.
  auto* framed = new QTimer(&window);
  framed->setInterval(50);
  QObject::connect(framed, &QTimer::timeout, &window, [&window, framed, tries = 0]() mutable {
    QtWindowPlacement shown(window);
    const FrameMargins m = shown.frameMargins();
    const bool known = m.top != 0 || m.left != 0;
    if (!known && ++tries < 40) return;
    framed->stop();
    framed->deleteLater();
    if (!frameIsWithinScreenArea(shown)) setDesktopWindowCenter(shown);
  });
  framed->start();

  return QApplication::exec();
}

}  // namespace app
