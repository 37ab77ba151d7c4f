/*
 * Turns the restart marker into JSON text and back, and judges its age; no file is opened here.
 * Parsing and serializing use the same four key names, so a key renamed on one side has to be
 * renamed on the other.
 */
#include "updater/restart_marker.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "util/strict_json.hpp"

namespace vantrel {

std::filesystem::path restart_marker_path(const std::filesystem::path& home) {
  return home / "desktop-update.json";
}

Result<RestartMarker> parse_restart_marker(std::string_view bytes) {
  auto json = parse_strict_json(bytes);
  if (!json) return std::move(json).take_error();
  static constexpr std::array<RecordField, 4> fields{
      {{"from"}, {"to"}, {"restartSupervisor"}, {"at"}}};
  // The indices 0 to 3 below follow the order of `fields`; swapping "from" and "to" there would go
  // unnoticed, as both are strings.
  auto record = read_record(*json, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  if (!record) return std::move(record).take_error();
  auto from = json_string(*(*record)[0]);
  auto to = json_string(*(*record)[1]);
  auto restart = json_bool(*(*record)[2]);
  auto at = json_u64(*(*record)[3]);
  if (!from || !to || !restart || !at) return fail("a field has the wrong type");
  return RestartMarker{std::move(*from), std::move(*to), *restart, *at};
}

std::string serialize_restart_marker(const RestartMarker& marker) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["from"] = marker.from;
  json["to"] = marker.to;
  json["restartSupervisor"] = marker.restart_supervisor;
  json["at"] = marker.at;
  // With `replace`, invalid UTF-8 is written as U+FFFD; the default handler would throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool restart_marker_is_fresh(const RestartMarker& marker, uint64_t now_ms) {
  // Unsigned subtraction would wrap for a marker from the future, so its age is 0.
  uint64_t age = now_ms > marker.at ? now_ms - marker.at : 0;
  return age <= k_restart_marker_max_age_ms;
}

}  // namespace vantrel
