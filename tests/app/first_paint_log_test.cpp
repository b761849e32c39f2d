/*
 * Checks that a window's first paint writes exactly one log line, turning Qt's event loop by hand
 * in bounded steps.
 */
#include "app/first_paint_log.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/log.h"

namespace app {
namespace {

// Runs Qt's loop until the log has the line or a bound of turns has passed.
bool loggedWithin(const core::LogCapture& log, int turns) {
  // The log is checked before each turn, so waiting stops as soon as the line is there. A turn
  // takes about 10 ms at most, so 500 turns give up after some 5 seconds.
  for (int i = 0; i < turns && !log.contains(kFirstPaintLine); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return log.contains(kFirstPaintLine);
}

void runTurns(int turns) {
  for (int i = 0; i < turns; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(FirstPaintLogTest, LogsOnceWhenTheWindowIsFirstPaintedAndNotBefore) {
  int argc = 1;
  char name[] = "first_paint_log_test";
  char* argv[] = {name};
  QApplication application(argc, argv);
  core::LogCapture log;
  QWidget window;
  window.resize(200, 100);
  logFirstPaint(window);

  // These turns give a line logged too early the chance to show up.
  runTurns(20);
  EXPECT_FALSE(log.contains(kFirstPaintLine)) << "logged before the window was shown";
  window.show();
  ASSERT_TRUE(loggedWithin(log, 500)) << "the window's first paint was not logged";
  // `repaint` paints at once and `update` asks for a paint in a later turn, so both ways are
  // tried.
  window.repaint();
  window.update();
  runTurns(20);
  EXPECT_EQ(log.count(kFirstPaintLine), 1u) << "later paints are logged too";
}

}  // namespace
}  // namespace app
