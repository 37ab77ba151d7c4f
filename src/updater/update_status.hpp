#pragma once

// The status record every update operation answers and the page shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/update_error.hpp"
#include "updater/update_settings.hpp"

namespace vantrel {

enum class UpdatePhase : uint8_t {
  idle,
  checking,
  up_to_date,
  available,
  downloading,
  waiting,
  installing,
  installed,
};

std::string_view phase_text(UpdatePhase phase);

struct UpdateInfo {
  std::string version;
  std::string notes;                   // "" when the release has none
  std::optional<int64_t> published_at;  // seconds since the Unix epoch

  bool operator==(const UpdateInfo&) const = default;
};

struct UpdateStatus {
  bool enabled = true;
  std::optional<std::string> reason;
  std::string current;
  std::string os = "linux";
  UpdateChannel channel = UpdateChannel::stable;
  bool check = true;
  uint32_t check_hours = 6;
  UpdatePhase phase = UpdatePhase::idle;
  std::optional<uint64_t> last_checked;  // ms since the Unix epoch
  std::optional<UpdateInfo> update;
  uint64_t downloaded = 0;
  std::optional<uint64_t> total;
  int64_t busy_tasks = 0;  // -1: the Supervisor did not answer
  std::optional<UpdateError> error;
  std::optional<std::string> updated_from;

  bool operator==(const UpdateStatus&) const = default;
};

// The status of a fresh start: phase idle, nothing found, the given settings.
UpdateStatus default_update_status(std::string current, const UpdateSettings& settings);

void apply_settings(UpdateStatus& status, const UpdateSettings& settings);

// One object with all fifteen keys; nlohmann::json keeps members sorted by
// key, which is the order the page is promised.
nlohmann::json update_status_json(const UpdateStatus& status);

}  // namespace vantrel
