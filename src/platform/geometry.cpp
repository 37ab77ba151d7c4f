/*
 * Picks the work area that shares the most surface with a window and shifts the window into it,
 * one axis at a time.
 */
#include "platform/geometry.hpp"

#include <algorithm>
#include <cstdint>

namespace vantrel::platform {
namespace {

// Widened to 64 bits so that start plus length cannot overflow. Spans that do not meet give 0.
int64_t overlap(int a, int a_len, int b, int b_len) {
  int64_t lo = std::max<int64_t>(a, b);
  int64_t hi = std::min<int64_t>(int64_t{a} + a_len, int64_t{b} + b_len);
  return std::max<int64_t>(0, hi - lo);
}

// At 1800 with length 400 in an area from 0 to 1920, the result is 1520. The early return also
// keeps clamp's bounds in order.
int fit(int pos, int len, int area, int area_len) {
  if (len >= area_len) return area;
  return static_cast<int>(std::clamp<int64_t>(pos, area, int64_t{area} + area_len - len));
}

}  // namespace

std::optional<Position> clamp_to_work_areas(Rect window, std::span<const Rect> work_areas) {
  const Rect* best = nullptr;
  int64_t best_overlap = 0;
  for (const Rect& area : work_areas) {
    if (area.width <= 0 || area.height <= 0) continue;
    int64_t o = overlap(window.x, window.width, area.x, area.width) *
                overlap(window.y, window.height, area.y, area.height);
    // On a tie the earlier area stays.
    if (o > best_overlap) {
      best_overlap = o;
      best = &area;
    }
  }
  if (best == nullptr) return std::nullopt;
  return Position{fit(window.x, window.width, best->x, best->width),
                  fit(window.y, window.height, best->y, best->height)};
}

}  // namespace vantrel::platform
