#pragma once

// The system opener: "xdg-open" with one argument, no shell. The child
// inherits only standard input, output and error, and is reaped by a small
// thread of its own, so no opened link leaves a zombie behind.

#include <string_view>

#include "util/result.hpp"

namespace vantrel::platform {

// Any thread. Fails with the system's reason when the program cannot start.
Status open_with_system(std::string_view target);

}  // namespace vantrel::platform
