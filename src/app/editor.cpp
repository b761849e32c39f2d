#include "app/editor.h"

#include "app_host/service_host.h"
#include "ui/main/main.h"

namespace app {

namespace {
constexpr int initialWidth = 1280;
constexpr int initialHeight = 800;
}  // namespace

// Members go in reverse order: the window first, the services last.
struct Editor::Parts {
  explicit Parts(QObject* application) : host(application) {}

  ServiceHost host;
  std::unique_ptr<ui::Main> window;
};

Editor::Editor(QObject* application) : parts_(std::make_unique<Parts>(application)) {
  parts_->host.startServices();
  // The main screen tells the user what to do when a plug-in could not be loaded.
  parts_->window = std::make_unique<ui::Main>(parts_->host.services());
  parts_->window->setWindowTitle("Mirel Editor");
  parts_->window->resize(initialWidth, initialHeight);
}

Editor::~Editor() = default;

ui::Main& Editor::window() { return *parts_->window; }

core::ServiceContainer& Editor::services() { return parts_->host.services(); }

}  // namespace app
