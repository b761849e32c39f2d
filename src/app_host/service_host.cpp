#include "app_host/service_host.h"

#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/scheduler.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace app {

// Members go in reverse order: the services first, the scheduler last.
struct ServiceHost::Parts {
  explicit Parts(QObject* application)
      : scheduler(application),
        useScheduler(scheduler),
        plugins(channels::platformMessenger().plugins(), channels::defaultPluginFolder()) {}

  qt_loop::QtScheduler scheduler;
  core::ScopedScheduler useScheduler;
  channels::PluginLoader plugins;
  providers::SystemLocalClock clock;
  core::ServiceContainer services;
};

ServiceHost::ServiceHost(QObject* application) : parts_(std::make_unique<Parts>(application)) {
  // The plug-ins are registered before any service exists, so their channels answer
  // from the first request on. A plug-in that cannot be loaded is logged, its channels
  // answer "not implemented", and the program tells the user what to do.
  const std::vector<channels::PluginDescription>& described = channels::editorPlugins();  // MIDI, sleep/wake
  const bool midiLoaded = parts_->plugins.load(described.at(0));
  const bool sleepWakeLoaded = parts_->plugins.load(described.at(1));

  providers::registerServiceGraph(
      parts_->services, providers::Platform{midi_connection::MidiConnectionPlatform::instance(),
                                            sleep_wake_manager::SleepWakeManagerPlatform::instance(),
                                            std::make_shared<providers::BuildPackageInfo>(), parts_->clock,
                                            providers::LoadedPlugins{midiLoaded, sleepWakeLoaded}});
}

// Builds the device link and starts connecting; screens and commands only subscribe.
void ServiceHost::startServices() { providers::startServices(parts_->services); }

ServiceHost::~ServiceHost() = default;

core::ServiceContainer& ServiceHost::services() { return parts_->services; }

}  // namespace app
