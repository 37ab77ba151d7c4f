#pragma once

// Desktop notifications through the session bus (org.freedesktop.Notifications).
// Safe from any thread; blocks for at most the call's deadline.

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vantrel::platform {

// Title and body as they go on the bus: valid UTF-8 (bad bytes become
// U+FFFD) without NUL or other C0 control characters.
std::string notification_text(std::string_view text);

// Whether the service's GetCapabilities list holds "body-markup": such a
// service reads the body as markup, so a page's "<a href=…>" or "<img>"
// would become a link or an image.
bool announces_body_markup(const std::vector<std::string>& capabilities);

// The body as it goes on the bus: notification_text, and for a service that
// reads markup "&", "<" and ">" as entities so the text shows as written.
std::string notification_body(std::string_view text, bool service_reads_markup);

// Shows one notification; the id the service gave it, or why it failed. Fails
// at once when no service owns org.freedesktop.Notifications.
Result<unsigned> show_notification(std::string_view app_name, std::string_view title,
                                   std::string_view body);

}  // namespace vantrel::platform
