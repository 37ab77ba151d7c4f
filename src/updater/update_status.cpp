/*
 * Turns the updater's status record into the JSON the page reads and fills in its settings part. A
 * new status gets its settings through apply_settings, the same step that refreshes a stored one,
 * so the three fields are copied in one place. update_status_json writes absent optionals as null
 * instead of leaving their keys out, so the page can rely on a fixed set of keys.
 */
#include "updater/update_status.hpp"

namespace vantrel {

std::string_view phase_text(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::idle: return "idle";
    case UpdatePhase::checking: return "checking";
    case UpdatePhase::up_to_date: return "up_to_date";
    case UpdatePhase::available: return "available";
    case UpdatePhase::downloading: return "downloading";
    case UpdatePhase::waiting: return "waiting";
    case UpdatePhase::installing: return "installing";
    case UpdatePhase::installed: return "installed";
  }
  // Reached only by a value outside the enumerators. The switch has no default case, which lets a
  // compiler warn when a new phase is not handled.
  return "idle";
}

UpdateStatus default_update_status(std::string current, const UpdateSettings& settings) {
  UpdateStatus status;
  status.current = std::move(current);
  apply_settings(status, settings);
  return status;
}

// Touches only the three settings fields. Phase, progress, found update and error stay as they
// are, so a status can be refreshed in the middle of a download.
void apply_settings(UpdateStatus& status, const UpdateSettings& settings) {
  status.channel = settings.channel;
  status.check = settings.check;
  status.check_hours = settings.check_hours;
}

nlohmann::json update_status_json(const UpdateStatus& status) {
  using nlohmann::json;
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
  };
  // Stays null until an update is held, so the page can test the key itself and never meets an
  // empty object.
  json update = nullptr;
  if (status.update) {
    update = json::object();
    update["version"] = status.update->version;
    update["notes"] = status.update->notes;
    update["publishedAt"] = status.update->published_at ? json(*status.update->published_at) : json(nullptr);
  }
  json error = nullptr;
  if (status.error) {
    error = json::object();
    error["kind"] = error_kind_text(status.error->kind);
    error["message"] = status.error->message;
  }
  json out = json::object();
  out["enabled"] = status.enabled;
  out["reason"] = optional_text(status.reason);
  out["current"] = status.current;
  out["os"] = status.os;
  out["channel"] = channel_text(status.channel);
  out["check"] = status.check;
  out["checkHours"] = status.check_hours;
  out["phase"] = phase_text(status.phase);
  out["lastChecked"] = status.last_checked ? json(*status.last_checked) : json(nullptr);
  out["update"] = std::move(update);
  out["downloaded"] = status.downloaded;
  out["total"] = status.total ? json(*status.total) : json(nullptr);
  out["busyTasks"] = status.busy_tasks;
  out["error"] = std::move(error);
  out["updatedFrom"] = optional_text(status.updated_from);
  return out;
}

}  // namespace vantrel
