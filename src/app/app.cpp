#include "app/app.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "app/qt_window_placement.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/scheduler.h"
#include "core/service_container.h"
#include "qt_loop/qt_scheduler.h"

namespace app {

namespace {
constexpr int initialWidth = 1280;
constexpr int initialHeight = 800;
}  // namespace

int App::run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mirel Editor");

  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler useScheduler(scheduler);
  // The plug-ins are registered before any service exists, so their channels answer
  // from the first request on. A plug-in that cannot be loaded is logged; its channels
  // then answer "not implemented" and the device is simply never found.
  channels::PluginLoader plugins(channels::platformMessenger().plugins(), channels::defaultPluginFolder());
  plugins.loadAll(channels::editorPlugins());

  core::ServiceContainer services;

  QWidget window;
  window.setWindowTitle("Mirel Editor");
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(initialWidth, initialHeight);

  QtWindowPlacement placement(window);
  setDesktopWindowCenter(placement);
  window.show();

  return QApplication::exec();
}

}  // namespace app
