// The plug-in's one export, called by the host once at start-up.

#include "channels/plugin_api.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "midi_connection/native/ferry.h"

#if defined(_WIN32)
#include "midi_connection/native/backends/winmm/winmm_backend.h"
#else
#include "midi_connection/native/backends/linux/linux_backend.h"
#endif

extern "C" MIREL_PLUGIN_EXPORT void FerryCApiRegisterWithRegistrar(MirelPluginRegistrarRef registrar) {
  // Nothing may propagate into the host; without the plug-in its channels answer
  // "not implemented".
  try {
    plugin_sdk::PluginRegistrar* wrapper = plugin_sdk::PluginRegistrar::forHandle(registrar);
    if (wrapper == nullptr) return;
#if defined(_WIN32)
    midi_connection::Ferry::RegisterWithRegistrar(*wrapper, midi_connection::winmm::makeWinmmBackend(),
                                                  midi_connection::winmm::makeWinmmWatchTimer());
#else
    midi_connection::Ferry::RegisterWithRegistrar(*wrapper, midi_connection::linux_backend::makeLinuxBackend());
#endif
  } catch (...) {
  }
}
