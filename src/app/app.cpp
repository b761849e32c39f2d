#include "app/app.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "app/qt_window_placement.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/scheduler.h"
#include "core/service_container.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/device_keep_alive_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace app {

namespace {
constexpr int initialWidth = 1280;
constexpr int initialHeight = 800;
}  // namespace

int App::run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mirel Editor");

  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler useScheduler(scheduler);
  // The plug-ins are registered before any service exists, so their channels answer
  // from the first request on. A plug-in that cannot be loaded is logged; its channels
  // then answer "not implemented" and the device is simply never found.
  channels::PluginLoader plugins(channels::platformMessenger().plugins(), channels::defaultPluginFolder());
  plugins.loadAll(channels::editorPlugins());

  providers::SystemLocalClock clock;
  core::ServiceContainer services;
  providers::registerServiceGraph(
      services, providers::Platform{midi_connection::MidiConnectionPlatform::instance(),
                                    sleep_wake_manager::SleepWakeManagerPlatform::instance(),
                                    std::make_shared<providers::BuildPackageInfo>(), clock});

  QWidget window;
  window.setWindowTitle("Mirel Editor");
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(initialWidth, initialHeight);

  // Until the main screen is built: one line that says how the device link stands.
  auto* status = new QLabel("Looking for the device…", &window);
  status->setStyleSheet("color: #C9CCD1; font-size: 15px;");
  status->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(status);

  // The main screen's requests, in its order: creating the initialization service
  // builds the link and starts connecting.
  auto& initialization = services.get<providers::DeviceInitializationService>();
  auto& errors = services.get<providers::DeviceErrorService>();
  services.get<providers::AudioIfModeInterruptionService>();
  services.get<providers::DeviceKeepAliveService>();
  services.get<providers::FileTransferModeService>();
  core::SubscriptionBag shown;
  shown.add(initialization.isInitialized().listen([status, &initialization](bool ready) {
    if (!ready) {
      status->setText("Looking for the device…");
      return;
    }
    const std::string model(initialization.deviceType().value().name());
    status->setText(QString::fromStdString(model + " " + initialization.deviceVersion().value().value_or("") +
                                           " connected"));
  }));
  shown.add(errors.onReceived().listen([status](const providers::DeviceError& error) {
    status->setText(QString::fromStdString("The device reported an error: " + error.toString()));
  }));

  QtWindowPlacement placement(window);
  setDesktopWindowCenter(placement);
  window.show();

  return QApplication::exec();
}

}  // namespace app
