#pragma once

// The three update settings: the `[updates]` table of config.toml, overlaid
// key by key by app-updates.json (which the shell writes). Never cached: each
// use reads both files again, so a hand edit shows at the next read.
// No state, no lock: safe on any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

enum class UpdateChannel { stable, beta };

std::string_view channel_text(UpdateChannel channel);
// Exact match: "Beta" is not a channel.
std::optional<UpdateChannel> parse_channel(std::string_view text);

struct UpdateSettings {
  UpdateChannel channel = UpdateChannel::stable;
  bool check = true;
  uint32_t check_hours = 6;

  bool operator==(const UpdateSettings&) const = default;
};

// app-updates.json, and the body of a settings request. Null counts as absent.
struct SettingsChange {
  std::optional<bool> check;
  std::optional<uint32_t> check_hours;
  std::optional<UpdateChannel> channel;

  bool operator==(const SettingsChange&) const = default;
};

inline constexpr std::string_view k_config_file = "config.toml";
inline constexpr std::string_view k_settings_file = "app-updates.json";

// The effective settings. Never fails: a broken [updates] table is logged and
// costs the whole table; a broken app-updates.json is ignored silently.
UpdateSettings load_update_settings(const std::filesystem::path& home);

// app-updates.json; an unreadable or invalid file gives the empty change.
SettingsChange read_settings_change(const std::filesystem::path& home);

// A change from JSON text: an object (other keys ignored) or an array of
// exactly three values in the order check, checkHours, channel. The error is
// the reader's own text.
Result<SettingsChange> parse_settings_change(std::string_view bytes);

// The pretty form the shell writes: keys in order, only those with a value.
std::string settings_change_text(const SettingsChange& change);

// Merges the change over the file and writes it atomically (0600), so a
// failed save keeps the previous file. Answers the settings now in force.
Result<UpdateSettings> save_update_settings(const std::filesystem::path& home,
                                            const SettingsChange& change);

}  // namespace vantrel
