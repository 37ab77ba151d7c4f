#pragma once

// Desktop notifications through the session bus (org.freedesktop.Notifications).
// Safe from any thread; blocks for at most the call's deadline.

#include <string_view>

#include "util/result.hpp"

namespace vantrel::platform {

// Shows one notification; the id the service gave it, or why it failed.
Result<unsigned> show_notification(std::string_view app_name, std::string_view title,
                                   std::string_view body);

}  // namespace vantrel::platform
