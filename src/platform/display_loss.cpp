#include "platform/display_loss.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <atomic>

namespace vantrel::platform {
namespace {

std::atomic<void (*)()> g_lost{nullptr};

// Xlib ends the process itself when this returns, so it never does.
int on_io_error(Display*) {
  if (auto lost = g_lost.load()) lost();
  ::_exit(1);
}

}  // namespace

void watch_display_connection(void (*lost)()) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
  g_lost.store(lost);
  XSetIOErrorHandler(on_io_error);
}

}  // namespace vantrel::platform
