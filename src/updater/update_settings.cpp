/*
 * Builds the effective update settings from two layers: the [updates] table of the config file,
 * and over it a JSON file of saved changes. Saving merges a partial change into the JSON file,
 * leaves the config file alone and loads both again, so the caller gets the values now in force.
 * In a SettingsChange an empty field means "not set here", which is what lets the lower layer show
 * through. Loading falls back when a file is bad, while a bad change from a caller is returned as
 * an error.
 */
#include "updater/update_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include <toml++/toml.h>

#include "util/files.hpp"
#include "util/log.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

// Both files are small and hand-sized; anything bigger is not ours.
constexpr size_t k_config_limit = 1024 * 1024;
constexpr size_t k_settings_limit = 64 * 1024;

// Used for error messages; the default covers a node without a type.
std::string_view toml_type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "floating point";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    default: return "value";
  }
}

// A missing table or key keeps its default, and unknown keys are ignored. A key of the wrong type
// fails the whole table: channel = "beta" is lost as well if check = "yes" stands beside it,
// because the caller then drops the result.
Result<UpdateSettings> read_updates_table(const toml::table& root) {
  UpdateSettings settings;
  const toml::node* node = root.get("updates");
  if (node == nullptr) return settings;
  const toml::table* table = node->as_table();
  if (table == nullptr)
    return fail(fmt::format("invalid type: {}, expected struct UpdateSettings", toml_type_name(*node)));

  if (const toml::node* channel = table->get("channel")) {
    const auto* text = channel->as_string();
    if (text == nullptr)
      return fail(fmt::format("channel: invalid type: {}, expected \"stable\" or \"beta\"",
                              toml_type_name(*channel)));
    auto parsed = parse_channel(text->get());
    if (!parsed)
      return fail(fmt::format("channel: unknown variant `{}`, expected \"stable\" or \"beta\"",
                              text->get()));
    settings.channel = *parsed;
  }
  if (const toml::node* check = table->get("check")) {
    const auto* flag = check->as_boolean();
    if (flag == nullptr)
      return fail(fmt::format("check: invalid type: {}, expected a boolean", toml_type_name(*check)));
    settings.check = flag->get();
  }
  if (const toml::node* hours = table->get("check_hours")) {
    const auto* number = hours->as_integer();
    if (number == nullptr)
      return fail(fmt::format("check_hours: invalid type: {}, expected u32", toml_type_name(*hours)));
    int64_t value = number->get();
    // TOML integers are signed 64-bit, so the range is tested before the cast; 4294967296 would
    // otherwise become 0.
    if (value < 0 || value > std::numeric_limits<uint32_t>::max())
      return fail(fmt::format("check_hours: invalid value: integer `{}`, expected u32", value));
    settings.check_hours = static_cast<uint32_t>(value);
  }
  return settings;
}

// Depending on its build setting, toml++ throws a parse error or returns it. Both branches give
// the same message, with line and column.
Result<UpdateSettings> parse_config_toml(std::string_view text, const std::string& path) {
#if TOML_EXCEPTIONS
  try {
    toml::table root = toml::parse(text, std::string_view(path));
    return read_updates_table(root);
  } catch (const toml::parse_error& error) {
    return fail(fmt::format("{} at line {}, column {}", error.description(),
                            error.source().begin.line, error.source().begin.column));
  }
#else
  toml::parse_result parsed = toml::parse(text, std::string_view(path));
  // The result must be tested before table(), which is valid only after a successful parse.
  if (!parsed) {
    const auto& error = parsed.error();
    return fail(fmt::format("{} at line {}, column {}", error.description(),
                            error.source().begin.line, error.source().begin.column));
  }
  return read_updates_table(parsed.table());
#endif
}

// The library's type_name() says "number" for every numeric value; the split lets a message tell
// 1.5 from 1.
std::string_view json_type_name(const Json& value) {
  if (value.is_number_float()) return "floating point";
  if (value.is_number_unsigned() || value.is_number_integer()) return "integer";
  return value.type_name();
}

// Null gives an empty optional, meaning no change. False gives an optional that holds false, so
// callers must test whether it is set, not its value.
Result<std::optional<bool>> change_check(const Json& value) {
  if (value.is_null()) return std::optional<bool>();
  if (auto flag = json_bool(value)) return std::optional<bool>(*flag);
  return fail(fmt::format("check: invalid type: {}, expected a boolean", json_type_name(value)));
}

// A float is refused even when whole, so 12.0 fails where 12 passes. Only the u32 range is tested
// here: 500 is accepted and then refused by save_update_settings.
Result<std::optional<uint32_t>> change_hours(const Json& value) {
  if (value.is_null()) return std::optional<uint32_t>();
  if (value.is_number_float())
    return fail(fmt::format("checkHours: invalid type: floating point `{}`, expected u32", value.dump()));
  if (!value.is_number())
    return fail(fmt::format("checkHours: invalid type: {}, expected u32", json_type_name(value)));
  auto number = json_u64(value);
  if (!number || *number > std::numeric_limits<uint32_t>::max())
    return fail(fmt::format("checkHours: invalid value: integer `{}`, expected u32", value.dump()));
  return std::optional<uint32_t>(static_cast<uint32_t>(*number));
}

Result<std::optional<UpdateChannel>> change_channel(const Json& value) {
  if (value.is_null()) return std::optional<UpdateChannel>();
  auto text = json_string(value);
  if (!text)
    return fail(fmt::format("channel: invalid type: {}, expected \"stable\" or \"beta\"",
                            json_type_name(value)));
  auto channel = parse_channel(*text);
  if (!channel)
    return fail(fmt::format("channel: unknown variant `{}`, expected \"stable\" or \"beta\"", *text));
  return std::optional<UpdateChannel>(*channel);
}

}  // namespace

// Must give the words parse_channel accepts, since saved settings are read back through it.
std::string_view channel_text(UpdateChannel channel) {
  return channel == UpdateChannel::beta ? "beta" : "stable";
}

// The match is exact, so "Beta" gives nothing.
std::optional<UpdateChannel> parse_channel(std::string_view text) {
  if (text == "stable") return UpdateChannel::stable;
  if (text == "beta") return UpdateChannel::beta;
  return std::nullopt;
}

// Takes an object or an array of exactly three elements: [null, 12, "beta"] keeps check, sets 12
// hours and picks beta. In an object a missing key counts as null and unknown keys are ignored.
// The first bad field, in slot order, decides the error.
Result<SettingsChange> parse_settings_change(std::string_view bytes) {
  auto parsed = parse_strict_json(bytes);
  if (!parsed) return std::move(parsed).take_error();
  const Json& value = *parsed;

  // Slots in field order: check, checkHours, channel.
  std::array<const Json*, 3> slots{};
  // A default Json is null. Pointing all slots at it first means absent keys need no special case
  // and no slot is a null pointer when it is dereferenced below.
  static const Json null_value;
  slots.fill(&null_value);
  if (value.is_object()) {
    // The order must match the slot indexes used for the three change functions.
    static constexpr std::array<std::string_view, 3> names{"check", "checkHours", "channel"};
    for (size_t i = 0; i < names.size(); ++i) {
      auto it = value.find(std::string(names[i]));
      if (it != value.end()) slots[i] = &*it;
    }
  } else if (value.is_array()) {
    if (value.size() != 3)
      return fail(fmt::format("invalid length {}, expected struct SettingsChange with 3 elements",
                              value.size()));
    for (size_t i = 0; i < 3; ++i) slots[i] = &value[i];
  } else {
    return fail(fmt::format("invalid type: {}, expected struct SettingsChange", json_type_name(value)));
  }

  SettingsChange change;
  auto check = change_check(*slots[0]);
  if (!check) return std::move(check).take_error();
  auto hours = change_hours(*slots[1]);
  if (!hours) return std::move(hours).take_error();
  auto channel = change_channel(*slots[2]);
  if (!channel) return std::move(channel).take_error();
  change.check = *check;
  change.check_hours = *hours;
  change.channel = *channel;
  return change;
}

// A file that cannot be read or parsed counts as no saved change. Loading then uses the config
// values, and the next save starts from an empty change.
SettingsChange read_settings_change(const std::filesystem::path& home) {
  auto bytes = read_file_limited(home / k_settings_file, k_settings_limit);
  if (!bytes) return {};
  auto change = parse_settings_change(*bytes);
  if (!change) return {};
  return *change;
}

UpdateSettings load_update_settings(const std::filesystem::path& home) {
  UpdateSettings settings;
  const auto config_path = home / k_config_file;
  auto text = read_file_limited(config_path, k_config_limit);
  // Missing or non-UTF-8 text is passed over without a log line; a table that fails to parse is
  // logged.
  if (text && is_valid_utf8(*text)) {
    auto table = parse_config_toml(*text, config_path.string());
    if (table) {
      settings = *table;
    } else {
      log_fmt("updates: ignoring [updates] in {} ({}); using the defaults", config_path.string(),
              table.error());
    }
  }

  SettingsChange overlay = read_settings_change(home);
  // Limits a value edited by hand in the file: 0 becomes 1 and 500 becomes 168. A save refuses
  // such values instead.
  if (overlay.check_hours) settings.check_hours = std::clamp<uint32_t>(*overlay.check_hours, 1, 168);
  if (overlay.channel) settings.channel = *overlay.channel;
  // Tests whether a value was saved, so a saved false overrides a true from the config file.
  if (overlay.check) settings.check = *overlay.check;
  return settings;
}

// Writes only the fields that are set, so the others keep following the config file. The keys must
// be those parse_settings_change looks for.
std::string settings_change_text(const SettingsChange& change) {
  OrderedJson out = OrderedJson::object();
  if (change.check) out["check"] = *change.check;
  if (change.check_hours) out["checkHours"] = *change.check_hours;
  if (change.channel) out["channel"] = channel_text(*change.channel);
  return out.dump(2);
}

// The range is checked before anything is written. With checkHours 12 already saved, a change that
// sets only the channel keeps the 12. An empty field means "keep", so a change cannot remove a
// saved value.
Result<UpdateSettings> save_update_settings(const std::filesystem::path& home,
                                            const SettingsChange& change) {
  if (change.check_hours && (*change.check_hours < 1 || *change.check_hours > 168))
    return fail("checkHours must be between 1 and 168");

  SettingsChange merged = read_settings_change(home);
  if (change.check) merged.check = change.check;
  if (change.check_hours) merged.check_hours = change.check_hours;
  if (change.channel) merged.channel = change.channel;

  // The directory must exist before the file is written into it.
  if (auto made = create_private_dirs(home); !made) return std::move(made).take_error();
  const auto path = home / k_settings_file;
  if (auto written = write_file_atomic(path, settings_change_text(merged)); !written)
    return fail(fmt::format("Cannot save {}: {}", path.string(), written.error()));
  return load_update_settings(home);
}

}  // namespace vantrel
