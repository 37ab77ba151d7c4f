#include "platform/notifications.hpp"

#include <gio/gio.h>

#include <string>

#include "util/utf8.hpp"

namespace vantrel::platform {
namespace {

constexpr int k_call_timeout_ms = 5000;

std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

constexpr const char* k_service = "org.freedesktop.Notifications";

// Asked first: without an owner the call would wait for an activation that a
// desktop without a notification service never answers.
Result<bool> service_owned(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", k_service), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
  if (reply == nullptr) return fail(take_error(error));
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

std::string notification_text(std::string_view text) {
  std::string valid = lossy_utf8(text);
  std::string out;
  out.reserve(valid.size());
  for (char c : valid)
    if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
  return out;
}

Result<unsigned> show_notification(std::string_view app_name, std::string_view title,
                                   std::string_view body) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return fail(take_error(error));
  auto owned = service_owned(bus);
  if (!owned || !*owned) {
    g_object_unref(bus);
    return fail(owned ? std::string("no notification service is running") : owned.error());
  }
  std::string app = notification_text(app_name);
  std::string summary = notification_text(title);
  std::string text = notification_text(body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", app.c_str(), guint32{0}, "", summary.c_str(), text.c_str(),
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
