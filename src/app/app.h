#pragma once

namespace app {

// Starts the editor: the Qt application and its event loop as the program's scheduler,
// the main window centred on its screen, and the services under one container.
// Returns the process exit code when the window is closed.
class App {
 public:
  static int run(int argc, char** argv);
};

}  // namespace app
