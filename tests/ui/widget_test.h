#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "support/loop/loop_fixture.h"
#include "ui/shared/look.h"

namespace ui_test {

// One QApplication for the whole test program (Qt allows one per process), with the
// editor's look, destroyed after the last test so that Qt and the font library release
// what they hold before the leak checker looks.
class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    application_ = std::make_unique<QApplication>(argc_, argv_);
    ui::installLook();
  }
  void TearDown() override {
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    application_.reset();
  }

 private:
  int argc_ = 1;
  char name_[9] = "ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A widget test: the loop fixture (virtual time as the program's scheduler, the log
// captured) in the test program's QApplication. Stream values arrive when the test runs
// the loop; Qt's own events (input, deferred deletes) are driven synchronously.
class WidgetTest : public test_support::LoopFixture {
 protected:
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
