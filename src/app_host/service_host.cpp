#include "app_host/service_host.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "card_reader/card_reader.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/scheduler.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"
#include "sound_file/sndfile_converter.h"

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
  // Adding sounds to the pads: the worker goes before what its jobs use.
  sound_file::SndfileSoundConverter converter;
  std::unique_ptr<card_reader::CardReader> cardReader = card_reader::systemCardReader();
  core::ThreadWorker worker;
  providers::AddFilePlatform addFile{
      worker, converter, *cardReader,
      std::filesystem::temp_directory_path() / ("mirel-editor-" + std::to_string(::getpid()))};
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
                                            providers::LoadedPlugins{midiLoaded, sleepWakeLoaded}, &parts_->addFile});
}

// Builds the device link and starts connecting; screens and commands only subscribe.
void ServiceHost::startServices() { providers::startServices(parts_->services); }

ServiceHost::~ServiceHost() {
  // The converted sounds of runs that never finished.
  const std::filesystem::path scratch = parts_->addFile.scratch;
  parts_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

core::ServiceContainer& ServiceHost::services() { return parts_->services; }

}  // namespace app
