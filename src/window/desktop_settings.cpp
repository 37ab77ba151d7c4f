/*
 * Loads and stores two small files under the home directory. Reads are limited in size and fall
 * back to defaults or to nothing, while writes create the directory first and then hand the whole
 * text to one atomic file write. Changing one setting starts by reading the stored pair, because
 * each write replaces both values.
 */
#include "window/desktop_settings.hpp"

#include <array>

#include <fmt/format.h>

#include "util/files.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr size_t k_settings_max_bytes = 64 * 1024;

fs::path settings_file(const fs::path& home) { return home / "desktop.json"; }
fs::path last_state_file(const fs::path& home) { return home / "desktop-last-state.json"; }

std::optional<DesktopSettings> parse_settings(std::string_view text) {
  auto doc = parse_strict_json(text);
  if (!doc) return std::nullopt;
  static constexpr std::array<RecordField, 2> fields{
      RecordField{"keepRunning", false}, RecordField{"closeNoticeShown", false}};
  auto record = read_record(*doc, fields, RecordRules{UnknownKeys::ignore, ArrayForm::accept});
  if (!record) return std::nullopt;
  DesktopSettings out;
  // Slots follow the order of fields, so record entry i lands in slot i; a new key must go into
  // both arrays at the same position.
  bool* slots[] = {&out.keep_running, &out.close_notice_shown};
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& value = (*record)[i];
    // An absent key keeps the struct's default: a file with just closeNoticeShown true also yields
    // keep_running true.
    if (!value) continue;
    auto b = json_bool(*value);
    // One value that is not a boolean discards the whole file, even if the other key is valid.
    if (!b) return std::nullopt;
    *slots[i] = *b;
  }
  return out;
}

}  // namespace

DesktopSettings read_desktop_settings(const fs::path& home) {
  auto text = read_file_limited(settings_file(home), k_settings_max_bytes);
  if (!text) return {};
  return parse_settings(*text).value_or(DesktopSettings{});
}

std::string desktop_settings_text(const DesktopSettings& s) {
  return fmt::format("{{\n  \"keepRunning\": {},\n  \"closeNoticeShown\": {}\n}}", s.keep_running,
                     s.close_notice_shown);
}

Status write_desktop_settings(const fs::path& home, bool keep_running_value,
                              bool close_notice_shown) {
  if (auto made = create_private_dirs(home); !made) return made;
  return write_file_atomic(settings_file(home),
                           desktop_settings_text({keep_running_value, close_notice_shown}));
}

std::optional<std::string> read_last_state(const fs::path& home) {
  auto text = read_file_limited(last_state_file(home), k_last_state_max_bytes);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

Status write_last_state(const fs::path& home, std::string_view bytes) {
  if (bytes.size() > k_last_state_max_bytes) return fail("too large");
  // The parse is just a check: its result is dropped, and the caller's own bytes are written.
  if (!parse_strict_json(bytes, StrictJsonOptions{.max_depth = 128})) return fail("not JSON");
  if (!create_private_dirs(home)) return fail("cannot write");
  if (!write_file_atomic(last_state_file(home), bytes)) return fail("cannot write");
  return {};
}

void clear_last_state(const fs::path& home) {
  // The error_code overload keeps a failed removal from throwing, and a file that is already
  // absent is no error.
  std::error_code ec;
  fs::remove(last_state_file(home), ec);
}

bool keep_running(const fs::path& home) { return read_desktop_settings(home).keep_running; }

KeepRunningChange set_keep_running(const fs::path& home, bool value) {
  DesktopSettings now = read_desktop_settings(home);
  auto written = write_desktop_settings(home, value, now.close_notice_shown);
  if (written) return {value, {}};
  // After a failed write the file is read again, so the value returned is the stored one, or the
  // default true if nothing can be read.
  return {read_desktop_settings(home).keep_running, written.error()};
}

}  // namespace vantrel
