#pragma once

// Where the tray item comes in. Succeeds only when the desktop really has a
// tray host, so keep-running never hides the app with no way back.

#include <filesystem>

#include "util/result.hpp"

namespace vantrel {

// Main thread, from the setup hook. The error is logged as "no tray item: {}".
Status start_tray(const std::filesystem::path& home);

}  // namespace vantrel
