#pragma once

// The desktop side's two home files: "desktop.json" (keep running in the
// background, close notice shown) and "desktop-last-state.json" (the page's
// opaque saved UI state). Every call reads or writes a whole file; nothing is
// cached. Any thread; no display needed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

inline constexpr size_t k_last_state_max_bytes = 524'288;

struct DesktopSettings {
  bool keep_running = true;
  bool close_notice_shown = false;
};

// Missing, unreadable or invalid: both defaults; a missing key: its default.
DesktopSettings read_desktop_settings(const std::filesystem::path& home);
// Creates the home directory (0700) when missing; the system's error otherwise.
Status write_desktop_settings(const std::filesystem::path& home, bool keep_running,
                              bool close_notice_shown);
std::string desktop_settings_text(const DesktopSettings& settings);

// The saved text, or nothing when missing, unreadable or not UTF-8.
std::optional<std::string> read_last_state(const std::filesystem::path& home);
// Fails with "too large", "not JSON" or "cannot write"; stores the bytes unchanged.
Status write_last_state(const std::filesystem::path& home, std::string_view bytes);
void clear_last_state(const std::filesystem::path& home);

bool keep_running(const std::filesystem::path& home);

struct KeepRunningChange {
  bool in_force = true;       // the value now stored (or read back)
  std::string error;          // empty when the write succeeded
};
// Keeps closeNoticeShown. A failed write is reported, with the value that is
// actually in force, so the page never shows a switch the shell did not keep.
KeepRunningChange set_keep_running(const std::filesystem::path& home, bool value);

}  // namespace vantrel
