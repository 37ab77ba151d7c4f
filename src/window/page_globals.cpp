/*
 * Builds the scripts that define the page globals. Build values and window labels end up inside
 * single-quoted JavaScript strings, so they are filtered rather than escaped before being
 * formatted in.
 */
#include "window/page_globals.hpp"

#include <fmt/format.h>

#include "context/application_context.hpp"
#include "context/build_config.hpp"

namespace vantrel {
namespace {

constexpr std::string_view k_shell_kind = "desktop";

// Build values are ours, but they land inside single quotes: drop anything
// that could end the string.
std::string quoted_safe(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Control characters go too, since a raw line break would end the literal: "a'b\c" becomes
    // "abc". The unsigned cast lets bytes from 0x80 up through, which keeps UTF-8 text whole.
    if (u < 0x20 || u == 0x7f || c == '\'' || c == '\\') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

ShellBuild current_shell_build() {
  BuildInfo info = build_info();
  return ShellBuild{build_config::version, info.commit, info.built_at, info.target};
}

std::string with_milliseconds(std::string_view iso_time) {
  std::string text(iso_time);
  // A text without a final Z, or with a dot already in it, comes back unchanged, so applying this
  // twice does no harm.
  if (!text.empty() && text.back() == 'Z' && text.find('.') == std::string::npos) {
    text.insert(text.size() - 1, ".000");
  }
  return text;
}

std::string shell_globals_script(const ShellBuild& build) {
  return fmt::format(
      "window.__VANTREL_SHELL__ = Object.freeze({{ kind: '{}', version: '{}', commit: '{}', "
      "builtAt: '{}', target: '{}' }});",
      k_shell_kind, quoted_safe(build.version), quoted_safe(build.commit),
      quoted_safe(with_milliseconds(build.built_at)), quoted_safe(build.target));
}

std::string filter_window_label(std::string_view label) {
  std::string out;
  for (char c : label) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    // "view-3" passes unchanged, while "a b'c" becomes "abc"; a label with no permitted character
    // becomes empty.
    if (keep) out.push_back(c);
  }
  return out;
}

std::string window_label_script(std::string_view label) {
  return fmt::format("window.__VANTREL_WINDOW__ = '{}';", filter_window_label(label));
}

}  // namespace vantrel
