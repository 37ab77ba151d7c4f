/*
 * Looks for a tray in two places and reports whether either has one. The session bus is asked
 * first, and the X selection is examined only when that gives no host. A failed query counts as no
 * host, not as an error.
 */
#include "platform/tray_host.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

namespace vantrel::platform {
namespace {

// Kept short because the caller is blocked while the watcher is asked.
constexpr int k_call_timeout_ms = 1000;

bool status_notifier_host() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The property arrives wrapped in a variant of any type, so the type is checked before the
  // boolean is read.
  bool present = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                 g_variant_get_boolean(value);
  if (value != nullptr) g_variant_unref(value);
  g_variant_unref(reply);
  return present;
}

bool xembed_tray() {
  GdkDisplay* display = gdk_display_get_default();
  // The Xlib calls below need a real X display; on another GDK backend the cast would be invalid.
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // Each screen has its own tray selection: screen 0 gives "_NET_SYSTEM_TRAY_S0". A tray is
  // present while some client owns it.
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  Atom selection = XInternAtom(x, name.c_str(), False);
  return XGetSelectionOwner(x, selection) != None;
}

}  // namespace

bool tray_host_present() { return status_notifier_host() || xembed_tray(); }

}  // namespace vantrel::platform
