#pragma once

#include <string>
#include <string_view>

namespace vantrel::platform {

// The longest window title taken from a page, in characters: a window list
// or a screen reader reads the whole of it.
inline constexpr size_t k_page_title_max_chars = 120;

// The native window's title while its page is titled `page_title` (the web
// view's title, as the page last set it): the page's title trimmed and cut,
// or `fallback` while the page has none, or one that is not valid UTF-8.
// Pure; any thread.
std::string window_title_for_page(std::string_view page_title, std::string_view fallback);

}  // namespace vantrel::platform
