#pragma once

// The tray's shell side over the real main window and application.

#include <memory>

#include "tray/tray_backend.hpp"

namespace vantrel {

// Main thread, once (it starts watching the desktop theme there).
std::shared_ptr<TrayActions> shell_tray_actions();

// Main thread: the theme of the window "main" as GTK settings give it; dark
// when there is no such window.
TrayTheme main_window_theme();

}  // namespace vantrel
