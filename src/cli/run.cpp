#include "cli/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app_host/quit_on_signals.h"
#include "app_host/service_host.h"
#include "cli/session.h"

namespace cli {
namespace {

// The user's messages keep the terminal's standard error; the developer log, which the
// services and the plug-ins (a MIDI library too) write to standard error, goes to the
// file --log names, or nowhere. Gives the user's standard error.
std::FILE* separateLog(const std::string& logFile) {
  const int userErr = ::dup(STDERR_FILENO);
  std::FILE* err = userErr >= 0 ? ::fdopen(userErr, "w") : nullptr;
  if (err == nullptr) return stderr;
  const int log = logFile.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                  : ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) {
    std::fputs(("mirel-cli: cannot write the log to " + logFile + "; it goes to standard error.\n").c_str(), err);
    return err;
  }
  ::dup2(log, STDERR_FILENO);
  ::close(log);
  return err;
}

}  // namespace

int run(int argc, char** argv, const Options& options) {
  std::FILE* err = separateLog(options.logFile);
  int code = kExitDone;
  {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("mirel-cli");
    // Ctrl-C and SIGTERM end the event loop; everything below is torn down, so the
    // device's ports are closed.
    app::ServiceHost host(&application);
    Session session(
        host.services(), [&host] { host.startServices(); }, options, Output{stdout, err},
        [](int exitCode) { QCoreApplication::exit(exitCode); });
    // add-file takes the first signal to put the device back before it ends.
    app::QuitOnSignals quitOnSignals(&application, [&session] { return session.takeSignal(); });
    // From inside the loop, so that a command that ends at once ends it.
    QTimer::singleShot(0, &application, [&session] { session.start(); });
    code = QCoreApplication::exec();
    if (!session.finished()) code = session.interrupted();
  }
  std::fflush(stdout);
  if (err != stderr) std::fclose(err);
  return code;
}

}  // namespace cli
