#pragma once

// Installing a verified package. Only an AppImage can update itself: the new
// bytes go to a temporary file beside it, with its mode, and are renamed
// over it. Nothing from the package is run, and no privileges are asked for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

inline constexpr std::string_view k_cannot_update_itself =
    "this installation cannot update itself; only the AppImage build replaces its own file, so "
    "install the new version the way this one was installed";

// appimage: the APPIMAGE variable read at start, if any. Fails with
// k_cannot_update_itself unless it names a regular file; a failed write
// leaves the old file and no temporary file behind.
Status install_appimage(const std::optional<std::filesystem::path>& appimage,
                        std::span<const uint8_t> package);

}  // namespace vantrel
