#pragma once

// Process-wide flags read across the shell's windows and threads.

namespace vantrel {

// Set on every way of quitting, never cleared. While it is set, a detached
// window that goes away stays in the remembered list.
bool app_quitting();
// Returns the previous value.
bool set_app_quitting();

// Set once a tray item really exists; without it, closing the main window
// quits even when keep-running is on, so the app never hides with no way back.
bool tray_ready();
void set_tray_ready();

}  // namespace vantrel
