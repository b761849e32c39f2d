// The plug-in's one export, called by the editor's host once at start-up.

#include "channels/plugin_api.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "sleep_wake_manager/native/vigil.h"

extern "C" MIREL_PLUGIN_EXPORT void VigilCApiRegisterWithRegistrar(MirelPluginRegistrarRef registrar) {
  // Nothing may propagate into the host.
  try {
    if (auto* wrapper = plugin_sdk::PluginRegistrar::forHandle(registrar))
      sleep_wake_manager::Vigil::RegisterWithRegistrar(wrapper);
  } catch (...) {
  }
}
