// Fuzzes the strict JSON reader and the shell endpoints' body parsers on
// the same bytes, and the task files' name and path rules on the text: the
// parsers agree with the reader, refuse only with their fixed messages and
// keep their bounds; a sanitised name is always one that can be saved.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversations/spec.hpp"
#include "server/shell_bodies.hpp"
#include "server/task_files.hpp"
#include "util/files.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::server;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

void check_text(std::string_view text, size_t max_chars) {
  check(is_valid_utf8(text));
  check(!text.empty() && count_chars(text) <= max_chars);
  check(trim_white_space(text).size() == text.size());
}

void check_name(std::string_view name) {
  check(is_valid_utf8(name));
  check(!name.empty() && count_chars(name) <= 200);
  check(name.size() <= k_max_atomic_name_bytes);
  check(name.find_first_of("/\\") == std::string_view::npos);
  check(name != "." && name != "..");
  for (char32_t c : decode_utf8(name).value_or(U"")) check(!is_format_character(c) && c >= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  Result<Json> json = parse_strict_json(input);
  Result<OrderedJson> ordered = parse_strict_ordered_json(input);
  check(json.ok() == ordered.ok());
  if (json.ok()) {
    // What the reader takes, it writes back as text that it takes again.
    Result<Json> again = parse_strict_json(json->dump());
    check(again.ok() && *again == *json);
  }

  Result<Notification> note = parse_notification(input);
  if (note.ok()) {
    check(json.ok());
    check_text(note->title, k_notification_title_chars);
    if (!note->body.empty()) check_text(note->body, k_notification_body_chars);
  } else {
    check(note.error() == k_notification_refusal || note.error() == k_notification_needs_title);
  }

  Result<std::string> folder = parse_folder_request(input);
  if (folder.ok()) {
    // A body of blanks only (form feed included) asks for the default title.
    check(json.ok() || input.find_first_not_of(" \t\r\n\f") == std::string_view::npos);
    if (!json.ok()) check(*folder == k_default_folder_title);
    check_text(*folder, k_folder_title_chars);
  } else {
    check(folder.error() == k_folder_refusal);
  }

  Result<OpenRequest> open = parse_open_request(input);
  if (open.ok()) {
    check(json.ok());
    Result<Spec> spec = validate_spec(*open, 900, 700);
    if (spec.ok()) check(spec->width > 0 && spec->height > 0 && spec->id == open->id);
  } else {
    check(open.error() == k_open_refusal);
  }

  check_name(sanitize_file_name(input));
  if (is_task_file_path(input)) {
    // The query is the Supervisor's to read; the path has no dot segment.
    std::string_view path = input.substr(0, input.find('?'));
    check(path.starts_with("/api/v1/"));
    check(path.find("..") == std::string_view::npos);
  }
  return 0;
}
