#pragma once

#include <memory>

#include "core/service_container.h"

class QObject;

namespace app {

// The editor's services without a window, for every program that talks to the device
// (the editor, mirel-cli): the Qt event loop of `application` as the program's
// scheduler, the plug-ins loaded from the program's plug-in folder and the service graph
// registered; startServices() starts the services (the device link connecting), so a
// listener can attach before the first message (the monitor) or a program can do
// without them (the ports list).
//
// One at a time, on the thread of `application`, which outlives it. Going, it stops
// the services, then unloads the plug-ins, so the device's ports are closed.
class ServiceHost {
 public:
  explicit ServiceHost(QObject* application);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  core::ServiceContainer& services();
  // Creates the services that live for the whole run (providers::startServices). Once.
  void startServices();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace app
