/*
 * Turns the remembered windows into JSON text and back. Loading checks the file's size and
 * encoding, parses it strictly, then takes each element through read_element for its shape and
 * validate_spec for the window rules. A bad element is skipped alone, while a document that is not
 * an array gives an empty list. Writing puts null for a missing coordinate, which the reader takes
 * as absent.
 */
#include "conversations/window_list.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "util/files.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

// One element of the file before the window rules apply.
struct RememberedWindow {
  Spec::Kind kind = Spec::Kind::chat;
  std::string id;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
};

// The order here is the slot order in read_element: s[0] is kind and s[5] is height. Moving a row
// without changing those reads would mix up the values.
constexpr std::array<RecordField, 6> k_fields{{
    {"kind", true},
    {"id", true},
    {"x", false},
    {"y", false},
    {"width", true},
    {"height", true},
}};

// Absent or null: nothing; a number: its value; anything else: invalid.
bool read_number(const std::optional<Json>& slot, bool required, std::optional<double>& out) {
  // Null is fine for x and y, but a null width or height rejects the whole element.
  if (!slot || slot->is_null()) return !required;
  if (!slot->is_number()) return false;
  out = slot->get<double>();
  return true;
}

std::optional<RememberedWindow> read_element(const Json& element) {
  auto slots =
      read_record(element, k_fields, RecordRules{UnknownKeys::ignore, ArrayForm::accept});
  if (!slots) return std::nullopt;
  const auto& s = *slots;
  RememberedWindow w;
  auto kind = s[0] ? json_string(*s[0]) : std::nullopt;
  if (!kind) return std::nullopt;
  if (*kind == "chat") {
    w.kind = Spec::Kind::chat;
  } else if (*kind == "task") {
    w.kind = Spec::Kind::task;
  } else {
    return std::nullopt;
  }
  auto id = s[1] ? json_string(*s[1]) : std::nullopt;
  if (!id) return std::nullopt;
  w.id = std::move(*id);
  if (!read_number(s[2], false, w.x) || !read_number(s[3], false, w.y) ||
      !read_number(s[4], true, w.width) || !read_number(s[5], true, w.height))
    return std::nullopt;
  return w;
}

// The entry's own size is its default; one that is not finite gets the
// window endpoint's defaults instead, never an infinite window.
double own_default(std::optional<double> size, double fallback) {
  return size && std::isfinite(*size) ? *size : fallback;
}

OrderedJson number_or_null(const std::optional<double>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

}  // namespace

std::vector<Spec> parse_window_specs(std::string_view text) {
  std::vector<Spec> out;
  auto doc = parse_strict_json(text);
  if (!doc || !doc->is_array()) return out;
  for (const auto& element : *doc) {
    auto read = read_element(element);
    if (!read) continue;
    // A width of 300 is raised to 420 by validate_spec; an infinite one becomes 900, since
    // spec_size returns its fallback without clamping.
    auto spec = validate_spec(*read, own_default(read->width, k_spec_default_width),
                              own_default(read->height, k_spec_default_height));
    if (!spec) continue;
    bool seen = false;
    // The first of two entries for the same chat or task wins, with its place and size.
    for (const auto& kept : out) seen = seen || (kept.kind == spec->kind && kept.id == spec->id);
    if (seen) continue;
    out.push_back(std::move(*spec));
    // Only kept entries count, so bad or repeated elements do not use up the limit.
    if (out.size() == k_max_detached_windows) break;
  }
  return out;
}

std::string format_window_specs(const std::vector<Spec>& specs) {
  OrderedJson list = OrderedJson::array();
  for (const auto& s : specs) {
    OrderedJson entry = OrderedJson::object();
    entry["kind"] = std::string(spec_kind_name(s.kind));
    entry["id"] = s.id;
    entry["x"] = number_or_null(s.x);
    entry["y"] = number_or_null(s.y);
    entry["width"] = s.width;
    entry["height"] = s.height;
    list.push_back(std::move(entry));
  }
  return list.dump(2);
}

std::vector<Spec> load_window_specs(const std::filesystem::path& path) {
  auto text = read_file_limited(path, k_window_list_max_bytes);
  if (!text || !is_valid_utf8(*text)) return {};
  return parse_window_specs(*text);
}

}  // namespace vantrel
