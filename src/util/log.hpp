#pragma once

// Every diagnostic is one line on standard error: "[vantrel-desktop] " + text.
// Safe from any thread; each line is one write(2), so lines never interleave.
// Never pass a token, cookie, nonce or a full outside URL.

#include <fmt/format.h>

#include <string_view>

namespace vantrel {

inline constexpr std::string_view k_log_prefix = "[vantrel-desktop] ";

void log_line(std::string_view text);

// True when VANTREL_DESKTOP_DEBUG is set (to any value); read once.
bool debug_enabled();

// Writes only when debug_enabled().
void debug_log(std::string_view text);

template <class... Args>
void log_fmt(fmt::format_string<Args...> format, Args&&... args) {
  log_line(fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void debug_fmt(fmt::format_string<Args...> format, Args&&... args) {
  if (debug_enabled()) log_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vantrel
