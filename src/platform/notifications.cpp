/*
 * Sends one notification over the session bus in blocking steps: check that the service has an
 * owner, ask for its capabilities, then call Notify. The texts pass through notification_text
 * first, because GVariant strings must be valid UTF-8, and the capabilities decide whether the
 * body is escaped as well. A failed capabilities query only changes the escaping; a failure in the
 * other steps ends the call with an error.
 */
#include "platform/notifications.hpp"

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace vantrel::platform {
namespace {

// Applies to each bus call by itself. show_notification makes up to three in a row, so slow
// answers can add up to about 15 seconds.
constexpr int k_call_timeout_ms = 5000;

// Takes ownership of the error: the message is copied before g_error_free releases it.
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

// Nothing when the question fails; the caller then assumes markup.
std::optional<std::vector<std::string>> capabilities(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, k_service, "/org/freedesktop/Notifications", k_service, "GetCapabilities", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
  if (reply == nullptr) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  std::vector<std::string> out;
  GVariantIter* list = nullptr;
  g_variant_get(reply, "(as)", &list);
  // The "&s" format lends pointers into reply, so each name is copied into out before reply is
  // released.
  const gchar* name = nullptr;
  while (g_variant_iter_next(list, "&s", &name)) out.emplace_back(name);
  g_variant_iter_free(list);
  g_variant_unref(reply);
  return out;
}

}  // namespace

bool announces_body_markup(const std::vector<std::string>& capabilities) {
  for (const std::string& name : capabilities)
    if (name == "body-markup") return true;
  return false;
}

// Escapes in one pass over the cleaned text, so the ampersand of an inserted entity is not escaped
// again: "x & y" becomes "x &amp; y".
std::string notification_body(std::string_view text, bool service_reads_markup) {
  std::string plain = notification_text(text);
  if (!service_reads_markup) return plain;
  std::string out;
  out.reserve(plain.size());
  for (char c : plain) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Tab and newline go too, with nothing put in their place: "a\nb" becomes "ab". The cast to
// unsigned char keeps the bytes of multi-byte characters, which would compare as negative where
// char is signed.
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
  // The summary is plain text by the protocol; only the body may be read as
  // markup. A service that cannot say gets the escaped form: at worst an
  // entity shows, never a link.
  auto announced = capabilities(bus);
  // An empty optional must be tested before it is dereferenced; the short circuit does that and
  // selects escaping.
  std::string text = notification_body(body, !announced || announces_body_markup(*announced));
  // Both builders stay empty, for no actions and no hints. g_variant_new consumes them, so they
  // are not cleared afterwards.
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
