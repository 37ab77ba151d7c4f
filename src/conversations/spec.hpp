#pragma once

// The rules every detached window description passes before it is opened or
// remembered. Header-only and free of GTK, so the server's window endpoint
// applies the same rules without linking the windowing code.

#include <cmath>
#include <optional>
#include <string_view>

#include "server/capabilities.hpp"
#include "util/result.hpp"

namespace vantrel {

using server::Spec;

inline constexpr std::string_view k_bad_window_id = "Expected a chat or task id";
inline constexpr double k_spec_min_size = 420;
inline constexpr double k_spec_max_size = 4000;
inline constexpr double k_spec_max_coordinate = 20000;
inline constexpr size_t k_spec_max_id_chars = 100;

inline bool is_window_id(std::string_view id) {
  if (id.empty() || id.size() > k_spec_max_id_chars) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

inline std::string_view spec_kind_name(Spec::Kind kind) {
  return kind == Spec::Kind::chat ? "chat" : "task";
}

// A size the page or the file gave: clamped when finite; anything else (absent,
// infinite, NaN) takes the caller's default as it is.
inline double spec_size(std::optional<double> given, double fallback) {
  if (given && std::isfinite(*given))
    return std::fmin(std::fmax(*given, k_spec_min_size), k_spec_max_size);
  return fallback;
}

inline bool spec_coordinate_ok(std::optional<double> v) {
  return v && std::isfinite(*v) && std::fabs(*v) <= k_spec_max_coordinate;
}

// Request is any record with kind (Spec::Kind), id, and optional x, y, width
// and height: the window endpoint's body or an entry of the remembered list.
template <class Request>
Result<Spec> validate_spec(const Request& request, double default_width, double default_height) {
  if (!is_window_id(request.id)) return fail(std::string(k_bad_window_id));
  Spec spec;
  spec.kind = request.kind;
  spec.id = request.id;
  if (spec_coordinate_ok(request.x) && spec_coordinate_ok(request.y)) {
    spec.x = request.x;
    spec.y = request.y;
  }
  spec.width = spec_size(request.width, default_width);
  spec.height = spec_size(request.height, default_height);
  return spec;
}

}  // namespace vantrel
