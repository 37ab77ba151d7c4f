#pragma once

// Memory of window geometry across runs: ".window-state.json" in the
// per-user configuration directory, one entry per remembered label. Reading
// and writing are pure over text so they test without a display.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry.hpp"
#include "util/result.hpp"

namespace vantrel::platform {

inline constexpr std::string_view k_window_state_file = ".window-state.json";
inline constexpr size_t k_window_state_max_bytes = 64 * 1024;

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<Position> position;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// Unknown keys are ignored; an entry with a wrong type or a size that is not
// positive is dropped, the others are kept. Bad JSON gives an error.
Result<WindowStates> parse_window_states(std::string_view text);
std::string serialise_window_states(const WindowStates& states);

// <config dir>/<identifier>/.window-state.json
std::filesystem::path window_state_path(const std::filesystem::path& config_dir,
                                        std::string_view identifier);

// Missing or unreadable file: nothing remembered.
WindowStates load_window_states(const std::filesystem::path& file);
Status save_window_states(const std::filesystem::path& file, const WindowStates& states);

}  // namespace vantrel::platform
