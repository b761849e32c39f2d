// The editor's window over a JACK server that stops answering (SIGSTOP): closing and
// opening the device's ports wait for the server, but the window does not. Should the
// window wait for the server, a watchdog lets the server go on after a while, and the
// test says so instead of hanging.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/window_rig.h"
#include "jack_midi/jack_midi_client.h"
#include "providers/device/device_initialization_service.h"
#include "support/watchdog.h"
#include "ui/main/main.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Far beyond any wait of these tests: when it fires, the window waited for the server.
constexpr auto kWatchdogPatience = 40s;
// How long the server stands still while the window is watched.
constexpr int kStalledMs = 5000;

// What a user sees of the window's loop: a timer like the editor's own, ticking every
// 100 ms, asks the window to repaint each time; the ticks and the paints are counted.
class LoopWatch : public QObject {
 public:
  explicit LoopWatch(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++ticks_;
      window_.update();
    });
    timer_.start(100);
  }
  ~LoopWatch() override { window_.removeEventFilter(this); }
  int ticks() const { return ticks_; }
  int paints() const { return paints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  QWidget& window_;
  QTimer timer_;
  int ticks_ = 0;
  int paints_ = 0;
};

// The JACK ports the editor's plug-in has open ("ferry-NN:ferry-in", "…:ferry-out").
std::vector<std::string> editorPorts() {
  std::vector<std::string> ours;
  static const std::unique_ptr<jack_midi::Client> lister = jack_midi::Client::open("ui-e2e-ports");
  if (!lister) return ours;
  for (const std::string& name : lister->ports(jack_midi::Client::Kind::all))
    if (name.find(":ferry-") != std::string::npos) ours.push_back(name);
  return ours;
}

// The computer sleeps and wakes while the server stands still: the editor closes the
// device's ports and opens them again, which waits for the server, but the window goes
// on, shows that the device is not ready, and once the server runs the device is
// initialized again.
TEST_F(EditorWindowAndDevice, TheWindowGoesOnWhileTheJackServerStandsStillAndTheDeviceIsBackAfter) {
  auto& initialization = editor_->services().get<providers::DeviceInitializationService>();
  // The sleep/wake plug-in asks for its lock once it listens for the signal.
  ASSERT_TRUE(eventually([&] { return logind_->requests().size() == 1; }, kShownWithinMs));

  ASSERT_TRUE(server_->pause());
  test_support::Watchdog watchdog(kWatchdogPatience, [] { server_->resume(); });
  LoopWatch watch(window());
  ASSERT_TRUE(bus_->emitPrepareForSleep(true));
  EXPECT_TRUE(eventually([&] { return !initialization.isInitialized().value(); }, kShownWithinMs))
      << "the window does not show that the device has gone";
  QElapsedTimer stalled;
  stalled.start();
  eventually([] { return false; }, kStalledMs);
  ASSERT_TRUE(bus_->emitPrepareForSleep(false));
  eventually([] { return false; }, 500);
  const qint64 watchedMs = stalled.elapsed();
  EXPECT_FALSE(watchdog.fired()) << "the window waited for the stalled server";
  // A loop that turns: 50 ticks in five seconds as a rule; a tenth of that is
  // plenty for a loaded machine.
  EXPECT_GE(watch.ticks(), 5) << "in " << watchedMs << " ms";
  EXPECT_GE(watch.paints(), 5) << "in " << watchedMs << " ms";
  EXPECT_FALSE(initialization.isInitialized().value()) << "initialized on a server that stands still";
  watchdog.disarm();

  ASSERT_TRUE(server_->resume());
  EXPECT_TRUE(eventually([&] { return initialization.isInitialized().value(); }, kInitializedWithinMs))
      << "the device was not initialized again";
}

// Closing the window (which ends the program) while the server stands still takes a
// second or two (the bound only tells a hang); the ports the editor could not close
// leave the server once it runs again, closed by the plug-in's own thread.
TEST_F(EditorWindowAndDevice, ClosingTheWindowWhileTheJackServerStandsStillEndsTheEditorAtOnce) {
  ASSERT_EQ(editorPorts().size(), 2u);
  ASSERT_TRUE(server_->pause());
  test_support::Watchdog watchdog(kWatchdogPatience, [] { server_->resume(); });
  QElapsedTimer closing;
  closing.start();
  window().close();
  editor_.reset();  // what the program does once its last window is closed
  const auto closedIn = std::chrono::milliseconds(closing.elapsed());
  EXPECT_FALSE(watchdog.fired()) << "closing waited for the stalled server";
  EXPECT_LT(closedIn, 5s);
  watchdog.disarm();

  ASSERT_TRUE(server_->resume());
  EXPECT_TRUE(eventually([&] { return editorPorts().empty(); }, kShownWithinMs))
      << testing::PrintToString(editorPorts());
}

}  // namespace
}  // namespace e2e
