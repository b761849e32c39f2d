// The loader with real shared libraries built beside this test (see CMakeLists.txt).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "channels/event_channel.h"
#include "channels/method_channel.h"
#include "channels/plugin_loader.h"
#include "support/loop/stream_recorder.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"

namespace channels {
namespace {

using ::testing::ElementsAre;
using test_support::StreamProbe;

const std::filesystem::path kPluginDir = TEST_PLUGIN_DIR;
// The first string picks the file, here libchannels_test_plugin.so in kPluginDir, and the second
// is the export the loader looks up inside it.
const PluginDescription kTestPlugin{"channels_test_plugin", "ChannelsTestPluginCApiRegisterWithRegistrar"};

class PluginLoaderTest : public ::testing::Test {
 protected:
  // The order of these members matters, because they are destroyed in reverse. The loader goes
  // first, while the messenger whose plugins() it was given, the log and the scheduler still
  // exist.
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  core::LogCapture log;
  Messenger messenger;
  std::unique_ptr<PluginLoader> loader = std::make_unique<PluginLoader>(messenger.plugins(), kPluginDir);

  // Spells out the file name the loader is expected to build, so the log lines can be compared in
  // full.
  std::string path(const std::string& name) { return (kPluginDir / ("lib" + name + ".so")).string(); }
};

TEST_F(PluginLoaderTest, ALoadedPlugInAnswersOnItsChannels) {
  ASSERT_TRUE(loader->load(kTestPlugin));
  EXPECT_TRUE(log.contains("Loaded plug-in channels_test_plugin from " + path("channels_test_plugin")));

  MethodChannel method(messenger.app(), "test_plugin/method");
  EventChannel events(messenger.app(), "test_plugin/events");
  StreamProbe<Value> echo, ticks;
  // The bytes sit inside a map to show that nested binary data crosses the C table both ways and
  // comes back as bytes, not as a list of numbers.
  auto a = echo.listen(method.invokeMethod("echo", ValueMap{{"msg", Bytes{0xF0, 0xF7}}}));
  // This listening must reach the plug-in before emitLater's timer fires, since the plug-in drops
  // an event when it holds no sink.
  auto b = ticks.listen(events.receiveBroadcastStream());
  scheduler.runUntilIdle();
  EXPECT_THAT(echo.values, ElementsAre(Value(ValueMap{{"msg", Bytes{0xF0, 0xF7}}})));

  // The plug-in's own timer runs on the host's (virtual) clock.
  StreamProbe<Value> started;
  // The argument is the delay in milliseconds: after 999 nothing has come, and one more
  // millisecond brings the tick.
  auto c = started.listen(method.invokeMethod("emitLater", std::int32_t{1000}));
  scheduler.advance(core::Duration(999));
  EXPECT_TRUE(ticks.values.empty());
  scheduler.advance(core::Duration(1));
  EXPECT_THAT(ticks.values, ElementsAre(Value("tick")));
}

TEST_F(PluginLoaderTest, TheLoaderTearsItsPlugInsDown) {
  ASSERT_TRUE(loader->load(kTestPlugin));
  scheduler.runUntilIdle();
  // Destroys the loader but not the messenger, so the channel can still be called below and the
  // effect of the teardown seen.
  loader.reset();
  EXPECT_TRUE(log.contains("Test plug-in destroyed"));

  StreamProbe<Value> probe;
  // With the plug-in gone no handler answers on the channel, so even "echo", which worked while it
  // was loaded, ends in NotImplementedError.
  auto sub = probe.listen(MethodChannel(messenger.app(), "test_plugin/method").invokeMethod("echo"));
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  EXPECT_NE(probe.errors[0].as<NotImplementedError>(), nullptr);
}

TEST_F(PluginLoaderTest, APlugInThatCannotBeUsedIsLoggedAndSkipped) {
  struct Case {
    PluginDescription plugin;
    std::string line;
  };
  // The first row has no file at all. The second has a library that opens but lacks the export, so
  // its reason must name the missing function.
  const Case cases[] = {
      {{"channels_missing_plugin", "MissingCApiRegisterWithRegistrar"},
       "Failed to load plug-in channels_missing_plugin from " + path("channels_missing_plugin") + ": file not found"},
      {{"channels_test_plugin_without_export", "ChannelsTestPluginCApiRegisterWithRegistrar"},
       "Failed to load plug-in channels_test_plugin_without_export from " + path("channels_test_plugin_without_export") +
           ": no export ChannelsTestPluginCApiRegisterWithRegistrar"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(loader->load(c.plugin)) << c.plugin.name;
    EXPECT_TRUE(log.contains(c.line)) << c.line;
  }

  // Not a shared library at all: the reason is the system's.
  EXPECT_FALSE(loader->load({"channels_broken_plugin", "BrokenCApiRegisterWithRegistrar"}));
  // The failure just provoked must be the newest line. Its start alone is compared, because the
  // rest differs between systems.
  const auto lines = log.lines();
  EXPECT_THAT(lines.back(),
              ::testing::StartsWith("Failed to load plug-in channels_broken_plugin from " + path("channels_broken_plugin")));

  // The others still load.
  EXPECT_EQ(loader->loadAll({{"channels_missing_plugin", "X"}, kTestPlugin}), 1u);
}

TEST(PluginFolder, IsBesideTheExecutablesFolder) {
  // The folder is found by going up from bin to its sibling lib, then into a subfolder named after
  // the executable.
  EXPECT_EQ(pluginFolderFor("/opt/mirel/bin/mirel-editor"), std::filesystem::path("/opt/mirel/lib/mirel-editor"));
  // This test runs from the build tree's bin/, whose plug-in folder is the build's.
  EXPECT_EQ(std::filesystem::weakly_canonical(defaultPluginFolder()),
            std::filesystem::weakly_canonical(MIREL_PLUGIN_DIR));
}

TEST(PluginFolder, TheEditorLoadsFerryAndVigil) {
  // Stops the test on a wrong count, so the indexing below stays in range.
  ASSERT_EQ(editorPlugins().size(), 2u);
  EXPECT_EQ(editorPlugins()[0].name, "ferry");
  EXPECT_EQ(editorPlugins()[0].registerFunction, "FerryCApiRegisterWithRegistrar");
  EXPECT_EQ(editorPlugins()[1].name, "vigil");
  EXPECT_EQ(editorPlugins()[1].registerFunction, "VigilCApiRegisterWithRegistrar");
}

}  // namespace
}  // namespace channels
