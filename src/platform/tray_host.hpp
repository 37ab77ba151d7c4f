#pragma once

// Whether the desktop can show a tray item at all: a StatusNotifier host on
// the session bus, or an XEmbed system tray on the X screen. Main thread.

namespace vantrel::platform {

bool tray_host_present();

}  // namespace vantrel::platform
