#pragma once

// Every window of the shell comes from build_window: one title, one
// background, the page globals and one navigation policy bound to the
// loopback origin. Main thread unless said otherwise.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/window.hpp"
#include "window/navigation_policy.hpp"

namespace vantrel {

inline constexpr std::string_view k_window_title = "Vantrel";
inline constexpr platform::Rgba k_window_background{15, 17, 21, 255};
inline constexpr std::string_view k_additional_browser_args =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWinOcclusion "
    "--disable-background-timer-throttling --disable-backgrounding-occluded-windows "
    "--disable-renderer-backgrounding";

// Numbers the "view-{n}" labels of detached windows and popups; never reset.
std::atomic<uint64_t>& view_counter();
std::string next_view_label();

// The options of a window that is not built yet; the caller adds its sizes
// and position, then builds it with platform::App::create_window.
platform::WindowOptions build_window(std::string_view label, std::string_view url,
                                     std::string_view base_url);

// Navigation handler: follows same-origin navigations and refuses the rest,
// handing them to leave_application.
bool allow_navigation(std::string_view url, std::string_view base_url, bool user_started);

// New-window handler: the page's own request is always refused; a
// same-origin address opens as an application window instead, another one
// goes to leave_application.
void handle_new_window(std::string_view url, std::string_view base_url, bool user_started);

// Builds a 900 x 700 "view-{n}" window at url on the main thread later.
void open_popup_window(std::string url, std::string base_url);

// Detached chat and task windows plug in here; until then their route opens
// as a popup.
using DetachedWindowOpener = std::function<void(const WindowRoute& route)>;
void set_detached_window_opener(DetachedWindowOpener opener);

}  // namespace vantrel
