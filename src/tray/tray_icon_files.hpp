#pragma once

// The indicator takes icon names in a theme folder, not pixels: the four
// pictures are written once into a private folder made for this run. The run
// holds a lock on its folder while it lives and removes the folder at exit;
// a later start removes the folders that runs which ended without their exit
// sequence left behind.

#include <chrono>
#include <filesystem>
#include <string>

#include "tray/tray_status.hpp"
#include "util/process.hpp"
#include "util/result.hpp"

namespace vantrel {

struct TrayIconFiles {
  std::filesystem::path folder;  // 0700, holds "<name>.png" for every kind
  UniqueFd lock;                 // the folder itself, flock'ed while this run lives
};

// The icon name of a kind's picture, "vantrel-tray-<kind>".
std::string tray_icon_name(TrayStatusKind kind);

// Makes a fresh 0700 folder "vantrel-tray-XXXXXX" under base, locks it and
// writes the four pictures into it (each 0600). A failure leaves no folder.
// Any thread.
Result<TrayIconFiles> write_tray_icon_files(const std::filesystem::path& base);

// Where the folder goes: XDG_RUNTIME_DIR when set (private to the user and
// cleared at logout), else TMPDIR, else /tmp.
std::filesystem::path tray_icon_base_dir();

// A folder younger than this may belong to a run that is making it right
// now and has not locked it yet.
inline constexpr std::chrono::seconds k_tray_folder_min_age{60};

// Removes the folders under base that an earlier run left: named
// "vantrel-tray-" and six letters or digits, a real directory owned by this
// user, locked by no running process, and last changed at least
// k_tray_folder_min_age before now. Anything else is left alone. Any thread;
// failures are ignored.
void remove_stale_tray_icon_folders(const std::filesystem::path& base,
                                    std::filesystem::file_time_type now);

// Process-wide: the folder of this run, kept (with its lock) until the exit
// sequence removes it. Any thread; the removal happens at most once.
void keep_tray_icon_folder(TrayIconFiles files);
void remove_tray_icon_folder();

}  // namespace vantrel
