#pragma once

#include <memory>

#include "core/service_container.h"

class QObject;

namespace app {

// The editor's services without a window, for every program that talks to the device
// (the editor, mirel-cli): the Qt event loop of `application` as the program's
// scheduler, the plug-ins loaded from the program's plug-in folder, the service graph
// registered and, unless told otherwise, its services started (the device link
// connecting); without them only the platform's facades are used (the MIDI ports).
//
// One at a time, on the thread of `application`, which outlives it. Going, it stops
// the services, then unloads the plug-ins, so the device's ports are closed.
class ServiceHost {
 public:
  explicit ServiceHost(QObject* application, bool startServices = true);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  core::ServiceContainer& services();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace app
