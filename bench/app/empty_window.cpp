// An empty Qt Widgets window as big as the editor's, which logs its first paint as the
// editor does: the reference of the editor's start-up and idle figures
// (bench_editor_process). Ends on SIGTERM or Ctrl-C.
//
// Run: QT_QPA_PLATFORM=offscreen build/<preset>/bin/bench_empty_window

#include <QApplication>
#include <QWidget>

#include "app/first_paint_log.h"
#include "app_host/quit_on_signals.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  app::QuitOnSignals quitOnSignals(&application);
  QWidget window;
  window.resize(1280, 800);
  app::logFirstPaint(window);
  window.show();
  return QApplication::exec();
}
