#pragma once

// A location a file dialog handed back, as a local path.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel::platform {

// A plain path stays as it is; a "file" URL with an empty host or
// "localhost" gives its path with percent-escapes decoded; any other URL is
// an error.
Result<std::string> location_to_path(std::string_view location);

}  // namespace vantrel::platform
