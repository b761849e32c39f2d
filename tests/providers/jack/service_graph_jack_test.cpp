// The editor's services as the program runs them: the MIDI and sleep/wake plug-ins
// loaded from the build, the Qt event loop, and mirel-sim on a private JACK server.
// Real time is waited for here, always with a bound.
#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/log.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/device_keep_alive_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace providers {
namespace {

using namespace std::chrono_literals;

class ServiceGraphOnJack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = jack_test::JackServer::start();
    ASSERT_TRUE(server_ && server_->running());
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // A client name of our own, with "Mirel" in it, so the editor finds it.
    const std::string name = "MirelSim" + std::to_string(::getpid());
    simOutput_ = (std::filesystem::temp_directory_path() / (name + ".out")).string();
    test_support::ChildProcess::Options options;
    options.outputFile = simOutput_;
    options.inputPipe = true;
    sim_ = test_support::ChildProcess::start({MIREL_SIM_PATH, "--client-name", name}, options);
    ASSERT_TRUE(sim_);
    ASSERT_TRUE(jack_test::JackServer::waitUntil([&] { return simReady(); }, 10s)) << "mirel-sim did not start";

    ASSERT_EQ(plugins_.loadAll(channels::editorPlugins()), 2u);
    registerServiceGraph(services_, Platform{midi_, sleepWake_, std::make_shared<BuildPackageInfo>(), clock_});
    init_ = &services_.get<DeviceInitializationService>();
    services_.get<DeviceErrorService>();
    services_.get<DeviceKeepAliveService>();
    services_.get<FileTransferModeService>();
  }

  bool simReady() const {
    std::ifstream in(simOutput_);
    for (std::string line; std::getline(in, line);)
      if (line.find(" on JACK") != std::string::npos) return true;
    return false;
  }

  // Runs the Qt loop until `done`, at most `limit`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  bool initialized() const { return init_->isInitialized().value(); }

  static inline std::unique_ptr<jack_test::JackServer> server_;
  int argc_ = 1;
  char arg0_[16] = "providers_jack";
  char* argv_[2] = {arg0_, nullptr};
  QCoreApplication application_{argc_, argv_};
  qt_loop::QtScheduler scheduler_{&application_};
  core::ScopedScheduler installed_{scheduler_};
  core::LogCapture log_;
  std::string simOutput_;
  std::optional<test_support::ChildProcess> sim_;
  channels::Messenger messenger_;
  channels::PluginLoader plugins_{messenger_.plugins(), std::filesystem::path(MIREL_PLUGIN_DIR)};
  midi_connection::PlatformChannelMidiConnection midi_{messenger_.app()};
  sleep_wake_manager::MethodChannelSleepWakeManager sleepWake_{messenger_.app()};
  SystemLocalClock clock_;
  core::ServiceContainer services_;
  DeviceInitializationService* init_ = nullptr;
};

TEST_F(ServiceGraphOnJack, InitializesReinitializesAfterReplugAndAfterAKeepAliveSilence) {
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized";
  EXPECT_EQ(init_->deviceVersion().value(), "1.11");
  EXPECT_TRUE(log_.contains("DeviceKeepAliveService: isEnabled = true"));

  // The USB cable.
  ASSERT_TRUE(sim_->write("unplug\n"));
  ASSERT_TRUE(runUntil([&] { return !initialized(); }, 10s)) << "the unplug went unnoticed";
  ASSERT_TRUE(sim_->write("replug\n"));
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized after the replug";

  // A device that stops answering: six keep-alive attempts, then a new initialization.
  log_.clear();
  ASSERT_TRUE(sim_->write("fault silent on\n"));
  ASSERT_TRUE(runUntil([&] { return log_.contains("Device keep alive message is timeout. Try to reinitialize."); }, 15s));
  ASSERT_TRUE(sim_->write("fault off\n"));
  ASSERT_TRUE(runUntil([&] { return initialized(); }, 20s)) << "not initialized after the silence";
}

}  // namespace
}  // namespace providers
