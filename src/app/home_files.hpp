#pragma once

// Small home-directory files that change often (the heartbeat, the show
// request): replaced whole by temp file and rename, mode 0600, so a reader
// never sees half a file. No fsync: losing one to a crash costs nothing.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

// Creates the home directory (0700) when it is missing.
Status replace_home_file(const std::filesystem::path& path, std::string_view bytes);

// At start: what interrupted saves left in the home, and the folders that
// earlier runs' open requests left under the temporary directory. Any
// thread; failures are ignored.
void remove_stale_leftovers(const std::filesystem::path& home);

}  // namespace vantrel
