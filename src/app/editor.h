#pragma once

#include <memory>

#include "core/service_container.h"

class QObject;

namespace ui {
class Main;
}

namespace app {

// The editor inside a running Qt application: the event loop as the program's scheduler,
// the plug-ins loaded from the program's plug-in folder, the services started (the
// device link connecting) and the main window built at its first size, not yet shown.
// App::run shows it and runs the loop; a test drives the window as a user would.
//
// One at a time, on the UI thread; the QApplication outlives it. Going, it tears down
// the window, then the services, then the plug-ins, so the device's ports are closed.
class Editor {
 public:
  explicit Editor(QObject* application);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  ui::Main& window();
  core::ServiceContainer& services();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace app
