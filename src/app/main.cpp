/*
 * Answers the command line's version and help requests on stdout with exit code 0, and otherwise
 * hands argc and argv to App::run, whose return value becomes the exit code.
 */
#include <cstdio>
#include <span>

#include "app/app.h"
#include "app/command_line.h"
#include "product/product.h"

int main(int argc, char** argv) {
  // --version and --help answer before any window or device is touched.
  switch (app::commandLineRequest(std::span<char* const>(argv, static_cast<std::size_t>(argc)))) {
    case app::CommandLineRequest::printVersion:
      std::fputs(product::versionText("mirel-editor").c_str(), stdout);
      return 0;
    case app::CommandLineRequest::printHelp:
      std::fputs(app::helpText().c_str(), stdout);
      return 0;
    case app::CommandLineRequest::run:
      break;
  }
  return app::App::run(argc, argv);
}
