#pragma once

// Every window of the app, main and detached alike, comes back when its web
// process ends: reloaded at once with a notice, or, after a second end within
// 30 s, a message that offers Reload and Quit.

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view k_page_reloaded_title = "Vantrel reloaded a window";

// The notice's body for a reason such as "crashed".
std::string page_reloaded_body(std::string_view reason);

// Main thread, once, before the first window is built.
void install_page_recovery();

}  // namespace vantrel
