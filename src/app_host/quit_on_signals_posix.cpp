#include "app_host/quit_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "core/log.h"

namespace app {
namespace {

// The write end of the pipe from the signal handler to the event loop. A handler may
// only do async-signal-safe things: it writes the signal's number there.
int signalWriteEnd = -1;

void onSignal(int number) {
  const auto byte = static_cast<char>(number);
  [[maybe_unused]] const auto written = ::write(signalWriteEnd, &byte, 1);
  // The next one ends the program at once, should ending cleanly hang.
  ::signal(number, SIG_DFL);
}

constexpr int kSignals[] = {SIGINT, SIGTERM};

}  // namespace

struct QuitOnSignals::State {
  int ends[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
};

QuitOnSignals::QuitOnSignals(QObject* context, std::function<bool()> instead) : state_(std::make_unique<State>()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, state_->ends) != 0) {
    core::log("Cannot watch for SIGINT and SIGTERM: no socket pair.");
    return;
  }
  signalWriteEnd = state_->ends[0];
  state_->notifier = std::make_unique<QSocketNotifier>(state_->ends[1], QSocketNotifier::Read);
  QObject::connect(state_->notifier.get(), &QSocketNotifier::activated, context,
                   [readEnd = state_->ends[1], instead = std::move(instead)] {
                     char number = 0;
                     while (::read(readEnd, &number, 1) == 1) {
                       core::log("Received signal " + std::to_string(number) + ". Quit.");
                     }
                     if (instead && instead()) return;
                     QCoreApplication::quit();
                   });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals() {
  for (const int number : kSignals) ::signal(number, SIG_DFL);
  state_->notifier.reset();
  signalWriteEnd = -1;
  for (const int end : state_->ends) {
    if (end >= 0) ::close(end);
  }
}

}  // namespace app
