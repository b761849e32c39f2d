#include "app_host/quit_on_signals.h"

#include <signal.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace app {
namespace {

class QuitOnSignalsTest : public testing::TestWithParam<int> {};

// The signal ends the event loop, not the program, so whatever follows exec() (the
// plug-ins let go, the device's ports closed) still runs.
TEST_P(QuitOnSignalsTest, EndsTheEventLoopNotTheProgram) {
  int argc = 1;
  char name[] = "quit_on_signals_test";
  char* argv[] = {name};
  QCoreApplication application(argc, argv);
  {
    QuitOnSignals quit(&application);
    const int number = GetParam();
    QTimer::singleShot(0, [number] { ::raise(number); });
    // A bound, should the signal not end the loop.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(GetParam(), nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignalsTest, testing::Values(SIGINT, SIGTERM));

}  // namespace
}  // namespace app
