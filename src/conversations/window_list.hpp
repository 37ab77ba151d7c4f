#pragma once

// "desktop-windows.json": the detached windows that were open, so the next
// start reopens them. Reading never fails: what does not read is left out.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conversations/spec.hpp"

namespace vantrel {

inline constexpr std::string_view k_window_list_file = "desktop-windows.json";
inline constexpr size_t k_max_detached_windows = 8;
// Eight small entries; anything near this is not our file.
inline constexpr size_t k_window_list_max_bytes = 1024 * 1024;
// Used in place of a remembered size that is not a finite number.
inline constexpr double k_spec_default_width = 900;
inline constexpr double k_spec_default_height = 700;

// Valid, distinct (by kind and id) entries in file order, at most eight.
std::vector<Spec> parse_window_specs(std::string_view text);

// A pretty-printed array, two-space indent, no newline at the end.
std::string format_window_specs(const std::vector<Spec>& specs);

// Missing, unreadable or malformed file: no windows.
std::vector<Spec> load_window_specs(const std::filesystem::path& path);

}  // namespace vantrel
