#pragma once

// Losing the X display (a logout, a display server that ended). Kept apart
// from the rest of the layer: Xlib's headers define macros (Status, Bool)
// that clash with ours.

namespace vantrel::platform {

// Main thread, after GTK has opened the display (opening it installs GDK's
// own handler, which ends the process on the spot). From then on a broken
// connection calls `lost` on the thread whose X call failed, with GTK
// unusable; `lost` must end the process and never return.
void watch_display_connection(void (*lost)());

}  // namespace vantrel::platform
