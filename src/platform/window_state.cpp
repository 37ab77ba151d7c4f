/*
 * Turns remembered window geometry into JSON text and back. Loading passes the size-limited file
 * text through the strict parser, then each entry through a reader that yields a whole state or
 * nothing, so a bad entry costs only its own label. Saving builds the full text first and hands it
 * to an atomic write.
 */
#include "platform/window_state.hpp"

#include <limits>

#include "util/files.hpp"
#include "util/strict_json.hpp"

namespace vantrel::platform {
namespace {

// The range test comes before the cast, so with a 32-bit int 2147483648 gives nothing rather than
// a changed number.
std::optional<int> json_int(const Json& v) {
  auto n = json_i64(v);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<WindowState> read_entry(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  WindowState s;
  auto member = [&](const char* key) -> std::optional<int> {
    return v.contains(key) ? json_int(v[key]) : std::nullopt;
  };
  auto width = member("width");
  auto height = member("height");
  if (!width || !height) return std::nullopt;
  s.width = width.value();
  s.height = height.value();
  if (s.width <= 0 || s.height <= 0) return std::nullopt;
  // A position needs both halves: x alone drops the entry, while neither leaves the position
  // unset.
  if (v.contains("x") || v.contains("y")) {
    auto x = member("x");
    auto y = member("y");
    if (!x || !y) return std::nullopt;
    s.position = Position{x.value(), y.value()};
  }
  // An absent flag keeps its WindowState default, so an entry with only a size comes back visible
  // and decorated.
  for (auto [key, slot] : {std::pair{"maximized", &s.maximized}, std::pair{"visible", &s.visible},
                           std::pair{"decorated", &s.decorated},
                           std::pair{"fullscreen", &s.fullscreen}}) {
    if (!v.contains(key)) continue;
    auto b = json_bool(v[key]);
    if (!b) return std::nullopt;
    *slot = *b;
  }
  return s;
}

}  // namespace

Result<WindowStates> parse_window_states(std::string_view text) {
  auto doc = parse_strict_json(text, StrictJsonOptions{.max_depth = 8});
  if (!doc) return std::move(doc).take_error();
  if (!doc->is_object()) return fail("not an object");
  WindowStates out;
  for (const auto& [label, entry] : doc->items()) {
    if (auto s = read_entry(entry)) out.emplace(label, *s);
  }
  return out;
}

std::string serialise_window_states(const WindowStates& states) {
  OrderedJson doc = OrderedJson::object();
  for (const auto& [label, s] : states) {
    OrderedJson e = OrderedJson::object();
    e["width"] = s.width;
    e["height"] = s.height;
    // Both keys are written or neither, since read_entry refuses a lone one.
    if (s.position) {
      e["x"] = s.position->x;
      e["y"] = s.position->y;
    }
    e["maximized"] = s.maximized;
    e["visible"] = s.visible;
    e["decorated"] = s.decorated;
    e["fullscreen"] = s.fullscreen;
    doc[label] = std::move(e);
  }
  return doc.dump();
}

std::filesystem::path window_state_path(const std::filesystem::path& config_dir,
                                        std::string_view identifier) {
  return config_dir / std::string(identifier) / std::string(k_window_state_file);
}

WindowStates load_window_states(const std::filesystem::path& file) {
  auto text = read_file_limited(file, k_window_state_max_bytes);
  if (!text) return {};
  // The parse error ends here: a damaged file counts as nothing remembered.
  auto states = parse_window_states(*text);
  return states ? std::move(*states) : WindowStates{};
}

Status save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  return write_file_atomic(file, serialise_window_states(states));
}

}  // namespace vantrel::platform
