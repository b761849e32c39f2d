/*
 * Waits by running a nested event loop, matches whole lines, and defines the fixture's suite-wide
 * objects.
 */
#include "e2e/window_rig.h"

namespace e2e {

bool eventually(const std::function<bool()>& condition, int limitMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  poll.start(5);
  loop.exec();
  // Asked once more, since the loop also ends at the limit and the condition may have turned true
  // since the last poll.
  return condition();
}

bool anyLineMatches(const std::vector<std::string>& lines, const std::regex& pattern) {
  for (const std::string& line : lines) {
    if (std::regex_match(line, pattern)) return true;
  }
  return false;
}

std::unique_ptr<dbus_test::PrivateSystemBus> EditorWindowAndDevice::bus_;
std::unique_ptr<jack_test::JackServer> EditorWindowAndDevice::server_;
std::unique_ptr<QApplication> EditorWindowAndDevice::application_;

}  // namespace e2e
