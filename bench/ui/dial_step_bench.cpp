// One step of a dial drag in the effect parameter dialog, from the mouse event to the
// bytes of the parameter change handed to the MIDI backend, against handing the same
// bytes to the same backend call directly. Medians over many steps.
//
// The editor as it runs, in one process on Qt's event loop: the dialog's widgets
// (offscreen, the editor's look), the whole service graph, the MIDI plug-in's channels
// and device manager registered in-process (as the editor loads them) over the fake
// MIDI backend, whose ports have the simulated device (a Mirel) behind them; its
// answers arrive a millisecond after the request. A step is
// one pixel of mouse movement on the DELAY TIME dial with the button held; the step is
// done when the backend's send has taken the change's bytes. Between steps the loop
// runs a few milliseconds, so the device's answers and the keep-alive go on as usual.
// The editor's log lines are kept in memory, not written.
//
// Run by hand: QT_QPA_PLATFORM=offscreen build/<preset>/bin/bench_dial_step [--steps N]
// (default 300)

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "core/log.h"
#include "midi_connection/native/backends/fake/fake_midi_backend.h"
#include "midi_connection/native/ferry.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "models/parameter/parameter_change.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/graph/service_graph.h"
#include "providers/history/edit_history_service.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sim/responder/session.h"
#include "support/midi/fake_sleep_wake.h"
#include "support/midi/scheduler_clock.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/look.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using midi_connection::Block;
using midi_connection::PortDirection;
using midi_connection::fake::FakeMidiBackend;
using midi_connection::fake::FakeMidiSystem;

constexpr int kDelayTime = 6;  // the dial's list position: Delay, TIME (10 to 2000)

// What the backend's send calls saw: when the last parameter change of an effect
// parameter was handed over and its bytes, and every block goes on to the device.
struct SendWatch {
  std::optional<Clock::time_point> efxHandedAt;
  std::vector<std::uint8_t> efxBytes;
  midi_connection::BackendOutputPort* lastPort = nullptr;  // the fake backend's own
  std::function<void(std::vector<int>)> toDevice;
};

// The fake backend's output port, watched.
class WatchedOutputPort final : public midi_connection::BackendOutputPort {
 public:
  WatchedOutputPort(std::unique_ptr<midi_connection::BackendOutputPort> port, SendWatch& watch)
      : port_(std::move(port)), watch_(watch) {
    watch_.lastPort = port_.get();
  }
  ~WatchedOutputPort() override {
    if (watch_.lastPort == port_.get()) watch_.lastPort = nullptr;
  }

  bool send(Block block) override {
    const bool sent = port_->send(block);
    const auto handedAt = Clock::now();
    std::vector<int> bytes(block.begin(), block.end());
    const auto change = parameter::parseParameterChange(bytes);
    if (change && change->parameterType() == parameter::ParameterType::efxParam) {
      watch_.efxHandedAt = handedAt;
      watch_.efxBytes.assign(block.begin(), block.end());
    }
    watch_.toDevice(std::move(bytes));
    return sent;
  }
  bool close() override { return port_->close(); }

 private:
  std::unique_ptr<midi_connection::BackendOutputPort> port_;
  SendWatch& watch_;
};

class WatchedBackend final : public midi_connection::MidiBackend {
 public:
  WatchedBackend(std::shared_ptr<FakeMidiSystem> system, SendWatch& watch) : backend_(std::move(system)), watch_(watch) {}

  std::vector<std::optional<midi_connection::PortInfo>> listPorts(PortDirection direction) override {
    return backend_.listPorts(direction);
  }
  std::uint32_t countPorts(PortDirection direction) override { return backend_.countPorts(direction); }
  std::vector<std::string> systems() override { return backend_.systems(); }
  std::unique_ptr<midi_connection::BackendInputPort> openInput(std::uint32_t portNumber,
                                                               midi_connection::BlockCallback onBlock) override {
    return backend_.openInput(portNumber, std::move(onBlock));
  }
  std::unique_ptr<midi_connection::BackendOutputPort> openOutput(std::uint32_t portNumber) override {
    auto port = backend_.openOutput(portNumber);
    if (!port) return nullptr;
    return std::make_unique<WatchedOutputPort>(std::move(port), watch_);
  }

 private:
  FakeMidiBackend backend_;
  SendWatch& watch_;
};

// Runs Qt's loop until `done` or `limit`; whether it is done.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

void runFor(std::chrono::milliseconds time) {
  runUntil([] { return false; }, time);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  int steps = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
      steps = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--steps N]\n", argv[0]);
      return 2;
    }
  }
  core::LogCapture log;  // the editor's lines stay out of the figures
  QApplication application(argc, argv);
  ui::installLook();
  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler installed(scheduler);

  // The device behind the fake backend's two ports.
  test_support::SchedulerClock deviceClock;
  sim::DeviceConfig config;
  config.clock = &deviceClock;
  sim::Session device(config);
  auto system = std::make_shared<FakeMidiSystem>();
  const auto fromDevice = system->addPort(PortDirection::input, "Mirel Editor");
  system->addPort(PortDirection::output, "Mirel Editor");
  // The device takes what the editor sent on a later turn of the loop (never inside the
  // manager's send) and its answers arrive a millisecond later, as over USB.
  device.responder().setOnSend([&application, &system, fromDevice](const midi::Message& block) {
    QTimer::singleShot(1, Qt::PreciseTimer, &application, [&system, fromDevice, bytes = block] {
      const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
      system->feed(fromDevice, data);
    });
  });
  SendWatch watch;
  watch.toDevice = [&device](std::vector<int> bytes) {
    core::scheduler().post([&device, bytes = std::move(bytes)] { device.responder().receive(bytes); });
  };

  // The editor: the plug-in's channels in-process, the services over them.
  channels::Messenger messenger;
  auto host = std::make_unique<channels::HostRegistrar>(messenger.plugins(), "ferry");
  midi_connection::Ferry::RegisterWithRegistrar(*plugin_sdk::PluginRegistrar::forHandle(host->ref()),
                                                std::make_unique<WatchedBackend>(system, watch));
  midi_connection::PlatformChannelMidiConnection midi(messenger.app());
  test_support::FakeSleepWake sleepWake;
  providers::SystemLocalClock clock;
  auto services = std::make_unique<core::ServiceContainer>();
  providers::registerServiceGraph(
      *services, providers::Platform{midi, sleepWake, std::make_shared<providers::BuildPackageInfo>(), clock});
  providers::startServices(*services);
  auto& initialization = services->get<providers::DeviceInitializationService>();
  if (!runUntil([&] { return initialization.isInitialized().value(); }, 30s)) {
    std::fprintf(stderr, "the simulated device was not initialized; the end of the editor's log:\n");
    const auto lines = log.lines();
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
      std::fprintf(stderr, "%s\n", lines[i].c_str());
    return 1;
  }

  auto window = std::make_unique<QWidget>();
  new ui::DialogStack(window.get());
  window->resize(1280, 800);
  window->show();
  // Through the edit history, as the program's dialog sends.
  auto dialog = ui::EffectParameterDialog::show(*window, services->get<providers::EfxParamService>(),
                                                services->get<providers::EditHistoryService>());
  if (!dialog) {
    std::fprintf(stderr, "the effect parameter dialog did not open\n");
    return 1;
  }
  runFor(200ms);

  // The drag: one pixel at a time, up 30 and down 30 from the middle of the range.
  QWidget* control = dialog->dial(kDelayTime)->dialControl();
  QTest::mousePress(control, Qt::LeftButton, {}, QPoint(32, 30));
  runFor(10ms);
  std::vector<double> stepUs;
  int y = 30;
  int direction = -1;
  for (int i = 0; i < steps; ++i) {
    if (y + direction < 0 || y + direction > 30) direction = -direction;
    y += direction;
    watch.efxHandedAt.reset();
    const auto start = Clock::now();
    QTest::mouseMove(control, QPoint(32, y));
    if (!runUntil([&] { return watch.efxHandedAt.has_value(); }, 1000ms)) {
      std::fprintf(stderr, "step %d sent no effect parameter change\n", i);
      return 1;
    }
    stepUs.push_back(microseconds(*watch.efxHandedAt - start));
    runFor(3ms);  // the device's answer, the keep-alive
  }
  QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(32, y));
  runFor(50ms);

  // The same bytes, handed to the same backend call directly.
  std::vector<double> directUs;
  if (!watch.lastPort || watch.efxBytes.empty()) {
    std::fprintf(stderr, "no output port open\n");
    return 1;
  }
  // Rounds of sends, as one send takes about as long as reading the clock.
  constexpr int kSendsPerRound = 100;
  for (int i = 0; i < std::max(steps, 100); ++i) {
    const auto start = Clock::now();
    for (int j = 0; j < kSendsPerRound; ++j) watch.lastPort->send(watch.efxBytes);
    directUs.push_back(microseconds(Clock::now() - start) / kSendsPerRound);
  }

  const double step = median(stepUs);
  const double direct = median(directUs);
  const auto [fastest, slowest] = std::minmax_element(stepUs.begin(), stepUs.end());
  std::printf("dial step: %d steps, median %.1f us (fastest %.1f us, slowest %.1f us); direct backend send: median %.3f us\n",
              steps, step, *fastest, *slowest, direct);
  bench::printRow("dial drag step → bytes at the MIDI backend (median)", bench::figure("%.1f µs", step),
                  bench::figure("%.2f µs (direct backend send)", direct), direct > 0 ? step / direct : INFINITY, "—");

  window.reset();
  services.reset();
  host.reset();
  return 0;
}
