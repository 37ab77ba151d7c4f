/*
 * Extracts one value from each reply body the poll receives. All three readers go through member,
 * which parses the body strictly and picks a single named field, and then check the type they
 * expect. An empty optional means unreadable, and the caller chooses what that stands for.
 */
#include "tray/tray_replies.hpp"

#include <array>

#include "util/strict_json.hpp"

namespace vantrel {

namespace {

// The one named member of an object body, or nothing when unreadable.
std::optional<Json> member(std::string_view body, std::string_view name) {
  auto parsed = parse_strict_json(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::array fields{RecordField{name, true}};
  // Other keys are ignored, so replies may gain members without breaking the tray.
  auto record = read_record(*parsed, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  if (!record || !(*record)[0]) return std::nullopt;
  return std::move(*(*record)[0]);
}

}  // namespace

std::optional<bool> read_stop_all_state(std::string_view body) {
  auto value = member(body, "engaged");
  if (!value) return std::nullopt;
  return json_bool(*value);
}

std::optional<size_t> read_pending_approvals(std::string_view body) {
  auto value = member(body, "approvals");
  if (!value || !value->is_array()) return std::nullopt;
  // Only the length counts; the elements are not examined, so [] gives 0 and an array of three
  // gives 3.
  return value->size();
}

std::optional<bool> read_workers_paused(std::string_view body) {
  auto value = member(body, "allPaused");
  if (!value) return std::nullopt;
  return json_bool(*value);
}

}  // namespace vantrel
