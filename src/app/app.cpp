#include "app/app.h"

#include <QApplication>
#include <QLocale>

#include "app/qt_window_placement.h"
#include "app/quit_on_signals.h"
#include "app/window_centering.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/scheduler.h"
#include "core/service_container.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"
#include "ui/main/main.h"
#include "ui/shared/look.h"

namespace app {

namespace {
constexpr int initialWidth = 1280;
constexpr int initialHeight = 800;
}  // namespace

int App::run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mirel Editor");
  // Ctrl-C and SIGTERM end the editor as closing its window does: everything below is
  // torn down, so the device's ports are closed.
  QuitOnSignals quitOnSignals(&application);
  // English (United States) only. The look is dark, and every text is set in pixels,
  // so the system's text size setting does not scale it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ui::installLook();

  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler useScheduler(scheduler);
  // The plug-ins are registered before any service exists, so their channels answer
  // from the first request on. A plug-in that cannot be loaded is logged, its channels
  // answer "not implemented", and the main screen tells the user what to do.
  channels::PluginLoader plugins(channels::platformMessenger().plugins(), channels::defaultPluginFolder());
  const std::vector<channels::PluginDescription>& described = channels::editorPlugins();  // MIDI, sleep/wake
  const bool midiLoaded = plugins.load(described.at(0));
  const bool sleepWakeLoaded = plugins.load(described.at(1));

  providers::SystemLocalClock clock;
  core::ServiceContainer services;
  providers::registerServiceGraph(
      services, providers::Platform{midi_connection::MidiConnectionPlatform::instance(),
                                    sleep_wake_manager::SleepWakeManagerPlatform::instance(),
                                    std::make_shared<providers::BuildPackageInfo>(), clock,
                                    providers::LoadedPlugins{midiLoaded, sleepWakeLoaded}});
  // Builds the device link and starts connecting; the screens only subscribe.
  providers::startServices(services);

  ui::Main window(services);
  window.setWindowTitle("Mirel Editor");
  window.resize(initialWidth, initialHeight);

  QtWindowPlacement placement(window);
  setDesktopWindowCenter(placement);
  window.show();

  return QApplication::exec();
}

}  // namespace app
