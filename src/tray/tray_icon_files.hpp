#pragma once

// The indicator takes icon names in a theme folder, not pixels: the four
// pictures are written once into a private folder made for this run.

#include <filesystem>
#include <string>

#include "tray/tray_status.hpp"
#include "util/result.hpp"

namespace vantrel {

struct TrayIconFiles {
  std::filesystem::path folder;  // 0700, holds "<name>.png" for every kind
};

// The icon name of a kind's picture, "vantrel-tray-<kind>".
std::string tray_icon_name(TrayStatusKind kind);

// Makes a fresh 0700 folder "vantrel-tray-XXXXXX" under base and writes the
// four pictures into it (each 0600). Any thread.
Result<TrayIconFiles> write_tray_icon_files(const std::filesystem::path& base);

// Where the folder goes: XDG_RUNTIME_DIR when set (private to the user and
// cleared at logout), else TMPDIR, else /tmp.
std::filesystem::path tray_icon_base_dir();

}  // namespace vantrel
