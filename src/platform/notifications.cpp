#include "platform/notifications.hpp"

#include <gio/gio.h>

#include <string>

namespace vantrel::platform {
namespace {

constexpr int k_call_timeout_ms = 5000;

std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

Result<unsigned> show_notification(std::string_view app_name, std::string_view title,
                                   std::string_view body) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return fail(take_error(error));
  std::string app(app_name), summary(title), text(body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", app.c_str(), 0u, "", summary.c_str(), text.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) return fail(take_error(error));
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  return static_cast<unsigned>(id);
}

}  // namespace vantrel::platform
