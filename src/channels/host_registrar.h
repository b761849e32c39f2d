#pragma once

// The host's side of a plug-in registrar: the C function table of plugin_api.h,
// backed by the plug-ins' end of a messenger and by core::scheduler().

#include <memory>
#include <string>

#include "channels/messenger.h"
#include "channels/plugin_api.h"

namespace channels {

namespace detail {
struct HostState;
}

// One registrar per plug-in. Create, use and destroy it on the platform thread; the
// plug-in may call the table from any thread while the registrar lives.
class HostRegistrar {
 public:
  // `pluginMessenger` is the plug-ins' end of the messenger; `pluginName` names the
  // plug-in in log lines.
  HostRegistrar(BinaryMessenger pluginMessenger, std::string pluginName);
  // Runs the plug-in's destruction handler, then removes the handlers it installed,
  // drops its pending tasks (releasing them) and answers its unanswered messages with
  // empty replies.
  ~HostRegistrar();
  HostRegistrar(const HostRegistrar&) = delete;
  HostRegistrar& operator=(const HostRegistrar&) = delete;

  // The handle given to the plug-in's export; valid while this registrar lives.
  MirelPluginRegistrarRef ref() { return &registrar_; }

 private:
  std::unique_ptr<MirelHost> host_;
  MirelPluginRegistrar registrar_{};
};

}  // namespace channels
