#pragma once

// The tray figure, a 32 x 32 RGBA PNG compiled into the program.

#include <span>

namespace vantrel {

std::span<const unsigned char> tray_icon_png();

}  // namespace vantrel
