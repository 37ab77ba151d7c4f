#pragma once

// Plain geometry types shared by windows and the window-state memory.

#include <optional>
#include <span>

namespace vantrel::platform {

struct Size {
  int width = 0;
  int height = 0;
};

struct Position {
  int x = 0;
  int y = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Rgba {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  unsigned char alpha = 255;
};

// Where a window with a remembered rectangle may go: inside the work area it
// overlaps most, moved in so that it fits (its top-left corner stays visible
// when it is larger than the area). Nothing when it overlaps no work area, so
// the caller centres it instead.
std::optional<Position> clamp_to_work_areas(Rect window, std::span<const Rect> work_areas);

}  // namespace vantrel::platform
