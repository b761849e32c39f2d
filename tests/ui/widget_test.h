#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "support/loop/loop_fixture.h"
#include "ui/shared/look.h"

namespace ui_test {

// A widget test: the loop fixture (virtual time as the program's scheduler, the log
// captured) and one QApplication for the whole test program, with the editor's look.
// Stream values arrive when the test runs the loop; Qt's own events (input, deferred
// deletes) are driven synchronously.
class WidgetTest : public test_support::LoopFixture {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: Qt allows one application per process.
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    ui::installLook();
  }

  void TearDown() override {
    QApplication::closeAllWindows();
    flushDeletes();
    LoopFixture::TearDown();
  }

  // Runs every stream delivery that is due now.
  void runLoop() { loop.runUntilIdle(); }
  // Deletes what deleteLater() left for a later turn.
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Shows `window` as the active window, so keyboard focus works.
  static void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
  }

  static QPoint centreOf(const QWidget& w) { return w.rect().center(); }
  // Where `w` lies in its window's coordinates.
  static QPoint inWindow(const QWidget& w, QPoint at) { return w.mapTo(w.window(), at); }
};

}  // namespace ui_test
