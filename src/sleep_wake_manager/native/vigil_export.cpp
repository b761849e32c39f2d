// The plug-in's one export, called by the editor's host once at start-up.

#include <string_view>

#include "channels/plugin_api.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "sleep_wake_manager/native/system_power_notifications.h"
#include "sleep_wake_manager/native/vigil.h"

extern "C" MIREL_PLUGIN_EXPORT void VigilCApiRegisterWithRegistrar(MirelPluginRegistrarRef registrar) {
  // Nothing may propagate into the host.
  try {
    plugin_sdk::PluginRegistrar* wrapper = plugin_sdk::PluginRegistrar::forHandle(registrar);
    if (wrapper == nullptr) return;
    // The registrar outlives the backend's threads: the plug-in object stops them
    // while the registrar is destroyed.
    sleep_wake_manager::Vigil::RegisterWithRegistrar(
        wrapper, sleep_wake_manager::makeSystemPowerNotifications(
                     [wrapper](std::string_view line) { wrapper->log(line); }));
  } catch (...) {
  }
}
