#pragma once

// Desktop notifications through the session bus (org.freedesktop.Notifications).
// Safe from any thread; blocks for at most the call's deadline.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel::platform {

// Title and body as they go on the bus: valid UTF-8 (bad bytes become
// U+FFFD) without NUL or other C0 control characters.
std::string notification_text(std::string_view text);

// Shows one notification; the id the service gave it, or why it failed. Fails
// at once when no service owns org.freedesktop.Notifications.
Result<unsigned> show_notification(std::string_view app_name, std::string_view title,
                                   std::string_view body);

}  // namespace vantrel::platform
