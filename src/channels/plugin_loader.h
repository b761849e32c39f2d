#pragma once

// Loads the editor's plug-ins from the plug-in folder next to the executable and
// registers each with a registrar of its own.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "channels/host_registrar.h"
#include "channels/messenger.h"

namespace channels {

// A plug-in: the base name of its library ("ferry" is libferry.so, ferry.dll) and
// its registration export.
struct PluginDescription {
  std::string name;
  std::string registerFunction;
};

// The MIDI plug-in and the sleep/wake plug-in.
const std::vector<PluginDescription>& editorPlugins();

// <folder of the executable>/../lib/mirel-editor
std::filesystem::path pluginFolderFor(const std::filesystem::path& executable);
// The plug-in folder of the running program; empty when the executable's path is
// unknown.
std::filesystem::path defaultPluginFolder();

// Owns the registrars of the plug-ins it loaded. Use on the platform thread.
class PluginLoader {
 public:
  PluginLoader(BinaryMessenger pluginMessenger, std::filesystem::path folder);
  // Destroys the registrars, last loaded first (each plug-in is told and its handlers
  // removed). The libraries stay loaded until the process ends.
  ~PluginLoader();
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  // Loads the plug-in's library and calls its export with a new registrar. When the
  // library is missing, cannot be loaded or lacks the export, writes one log line
  // naming the plug-in, the path and the reason, and returns false; the program goes
  // on without the plug-in (its channels answer "not implemented").
  bool load(const PluginDescription& plugin);
  // Loads each in order; returns how many were loaded.
  std::size_t loadAll(const std::vector<PluginDescription>& plugins);

 private:
  BinaryMessenger messenger_;
  std::filesystem::path folder_;
  std::vector<std::unique_ptr<HostRegistrar>> registrars_;
};

}  // namespace channels
