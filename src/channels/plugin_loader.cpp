/*
 * Finds plug-in libraries in one folder, resolves their registration exports and calls them.
 * loadAll() passes each description to load(), which gives the export a registrar on the shared
 * messenger and keeps that registrar until the loader is destroyed. A library that fails to load
 * is logged and skipped, so the rest still get their turn.
 */
#include "channels/plugin_loader.h"

#include <system_error>

#include "channels/dynamic_library.h"
#include "channels/plugin_api.h"
#include "core/log.h"

namespace channels {

const std::vector<PluginDescription>& editorPlugins() {
  static const std::vector<PluginDescription> plugins = {
      {"ferry", "FerryCApiRegisterWithRegistrar"},
      {"vigil", "VigilCApiRegisterWithRegistrar"},
  };
  return plugins;
}

std::filesystem::path pluginFolderFor(const std::filesystem::path& executable) {
  // The first parent_path() drops the file name, the second its folder: /opt/app/bin/editor gives
  // /opt/app/lib/mirel-editor.
  return executable.parent_path().parent_path() / "lib" / "mirel-editor";
}

std::filesystem::path defaultPluginFolder() {
  auto executable = platform::executablePath();
  return executable ? pluginFolderFor(*executable) : std::filesystem::path();
}

PluginLoader::PluginLoader(BinaryMessenger pluginMessenger, std::filesystem::path folder)
    : messenger_(std::move(pluginMessenger)), folder_(std::move(folder)) {}

// Popping from the back fixes the order, which the vector's own destructor does not promise.
PluginLoader::~PluginLoader() {
  while (!registrars_.empty()) registrars_.pop_back();
}

bool PluginLoader::load(const PluginDescription& plugin) {
  const auto path = folder_ / platform::sharedLibraryFileName(plugin.name);
  auto failed = [&](const std::string& reason) {
    core::log("Failed to load plug-in " + plugin.name + " from " + path.string() + ": " + reason);
    return false;
  };
  std::error_code ec;
  // With `ec` a failed lookup gives false instead of throwing, so it is also logged as "file not
  // found".
  if (!std::filesystem::exists(path, ec)) return failed("file not found");

  std::string error;
  auto address = platform::loadFunction(path, plugin.registerFunction.c_str(), error);
  if (!address) return failed(error);

  auto registrar = std::make_unique<HostRegistrar>(messenger_, plugin.name);
  reinterpret_cast<MirelRegisterWithRegistrarFunction>(*address)(registrar->ref());
  // Only the pointer moves; the registrar stays at its address, so the handle given to the plug-in
  // remains valid as the vector grows.
  registrars_.push_back(std::move(registrar));
  core::log("Loaded plug-in " + plugin.name + " from " + path.string());
  return true;
}

std::size_t PluginLoader::loadAll(const std::vector<PluginDescription>& plugins) {
  std::size_t loaded = 0;
  for (const auto& plugin : plugins)
    if (load(plugin)) ++loaded;
  return loaded;
}

}  // namespace channels
