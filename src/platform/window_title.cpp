#include "platform/window_title.hpp"

#include <optional>

#include "util/utf8.hpp"

namespace vantrel::platform {

std::string window_title_for_page(std::string_view page_title, std::string_view fallback) {
  if (!is_valid_utf8(page_title)) return std::string(fallback);
  std::optional<std::u32string> chars = decode_utf8(trim_white_space(page_title));
  if (!chars) return std::string(fallback);
  // A line break or an invisible mark in a title would reach the window list as it is.
  std::u32string kept;
  for (char32_t c : *chars) {
    if (!is_control(c) && !is_format_character(c)) kept.push_back(c);
    if (kept.size() == k_page_title_max_chars) break;
  }
  std::string title = encode_utf8(kept);
  std::string_view trimmed = trim_white_space(title);
  if (trimmed.empty()) return std::string(fallback);
  return std::string(trimmed);
}

}  // namespace vantrel::platform
