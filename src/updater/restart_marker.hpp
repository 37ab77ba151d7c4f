#pragma once

// The restart marker "desktop-update.json": written just before an update is
// installed, read and deleted by the next start, which acts on it only when
// it is at most an hour old.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

inline constexpr uint64_t k_restart_marker_max_age_ms = 3'600'000;

// home/desktop-update.json
std::filesystem::path restart_marker_path(const std::filesystem::path& home);

struct RestartMarker {
  std::string from;                 // the version that was running
  std::string to;                   // the version being installed
  bool restart_supervisor = false;  // the Supervisor then running was this app's
  uint64_t at = 0;                  // ms since the Unix epoch when written

  bool operator==(const RestartMarker&) const = default;
};

// All four keys required with their JSON types; unknown keys ignored; a key
// given twice or text after the object refuses the marker.
Result<RestartMarker> parse_restart_marker(std::string_view bytes);

// {"from":"0.3.17","to":"0.3.18","restartSupervisor":true,"at":1700000000000}
std::string serialize_restart_marker(const RestartMarker& marker);

// At most an hour old; a marker from the future (clock set back) counts as fresh.
bool restart_marker_is_fresh(const RestartMarker& marker, uint64_t now_ms);

}  // namespace vantrel
