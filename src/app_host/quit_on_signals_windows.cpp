#include "app_host/quit_on_signals.h"

namespace app {

// Windows ends a windowed program with WM_CLOSE, which Qt turns into closing the window.
struct QuitOnSignals::State {};

QuitOnSignals::QuitOnSignals(QObject*, std::function<bool()>) {}
QuitOnSignals::~QuitOnSignals() = default;

}  // namespace app
