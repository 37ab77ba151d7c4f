/*
 * Turns the JSON bodies of the shell endpoints into checked values. read_request_record does the
 * strict parse and returns slots in field order; each parser then picks its slots by index,
 * converts them and replaces lower-level errors with its own fixed message. Titles, notification
 * texts and log lines are handled as code points, so a cut counts characters and cannot split a
 * UTF-8 sequence.
 */
#include "server/shell_bodies.hpp"

#include <array>

#include "util/utf8.hpp"

namespace vantrel::server {
namespace {

constexpr char32_t k_ellipsis = U'\u2026';

std::u32string code_points(std::string_view text) {
  // Text that is not valid UTF-8 is repaired and decoded again, so callers get characters to work
  // with instead of an error.
  if (auto decoded = decode_utf8(text)) return std::move(*decoded);
  return decode_utf8(lossy_utf8(text)).value_or(std::u32string());
}

// An empty body counts as well, since the loop never runs; form feed is accepted beyond JSON's own
// four white space characters.
bool is_json_space_only(std::string_view body) {
  for (char c : body)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
  return true;
}

// null counts as absent.
Result<std::optional<std::string>> optional_string(const std::optional<Json>& slot) {
  if (!slot || slot->is_null()) return std::optional<std::string>();
  if (auto text = json_string(*slot)) return std::optional<std::string>(std::move(*text));
  return fail("expected a string");
}

Result<std::optional<double>> optional_number(const std::optional<Json>& slot) {
  if (!slot || slot->is_null()) return std::optional<double>();
  // A number in quotes, such as "10", is refused; integers and fractions both come back as double.
  if (!slot->is_number()) return fail("expected a number");
  return std::optional<double>(slot->get<double>());
}

// "chat" or "task", or the one-key object {"chat": null} / {"task": null}.
std::optional<Spec::Kind> window_kind(const Json& value) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    // The key is the name here, and its value must be null: {"chat": 1} is refused.
    name = value.begin().key();
  } else {
    return std::nullopt;
  }
  if (name == "chat") return Spec::Kind::chat;
  if (name == "task") return Spec::Kind::task;
  return std::nullopt;
}

}  // namespace

Result<std::vector<std::optional<Json>>> read_request_record(
    std::string_view body, std::span<const RecordField> fields, size_t array_min) {
  Result<Json> value = parse_strict_json(body);
  if (!value.ok()) return std::move(value).take_error();
  // Only the array form is counted here. With array_min 1, [] fails and ["Hi"] goes on to
  // read_record.
  if (value->is_array() && value->size() < array_min)
    return fail("the array form needs every field without a default");
  return read_record(*value, fields,
                     RecordRules{.unknown_keys = UnknownKeys::refuse, .array_form = ArrayForm::accept});
}

std::string clean_text(std::string_view text, size_t limit) {
  std::u32string joined;
  // A space is written only when a further character follows, so runs shrink to one and both ends
  // vanish: "  a \n b " becomes "a b".
  bool in_space = false;
  for (char32_t c : code_points(text)) {
    if (is_unicode_white_space(c)) {
      in_space = true;
      continue;
    }
    if (in_space && !joined.empty()) joined.push_back(U' ');
    in_space = false;
    joined.push_back(c);
  }
  if (joined.size() > limit) {
    // With limit 5, "abcdefg" becomes "abcd…", five characters in all. The test for 0 keeps limit
    // - 1 from wrapping round to a huge size.
    joined.resize(limit == 0 ? 0 : limit - 1);
    joined.push_back(k_ellipsis);
  }
  return encode_utf8(joined);
}

Result<Notification> parse_notification(std::string_view body) {
  static constexpr std::array<RecordField, 2> k_fields{{{"title", true}, {"body", false}}};
  auto slots = read_request_record(body, k_fields, 1);
  if (!slots.ok()) return fail(std::string(k_notification_refusal));
  auto title = json_string(*(*slots)[0]);
  // Starts as an empty string so that an absent body passes; it turns into nullopt only when a
  // body is present and json_string rejects it.
  std::optional<std::string> text = std::string();
  if ((*slots)[1]) text = json_string(*(*slots)[1]);
  if (!title || !text) return fail(std::string(k_notification_refusal));

  Notification notification{clean_text(*title, k_notification_title_chars),
                            clean_text(*text, k_notification_body_chars)};
  // Tested after the white space is trimmed, so a title made of spaces alone is refused too.
  if (notification.title.empty()) return fail(std::string(k_notification_needs_title));
  return notification;
}

Result<std::string> parse_folder_request(std::string_view body) {
  // Must come before the parse, which needs a JSON value and would refuse a blank body.
  if (is_json_space_only(body)) return std::string(k_default_folder_title);
  static constexpr std::array<RecordField, 1> k_fields{{{"title", false}}};
  auto slots = read_request_record(body, k_fields, 0);
  if (!slots.ok()) return fail(std::string(k_folder_refusal));
  auto title = optional_string((*slots)[0]);
  if (!title.ok()) return fail(std::string(k_folder_refusal));
  FolderRequest request{std::move(*title)};

  std::u32string kept;
  for (char32_t c : code_points(request.title.value_or(std::string()))) {
    // Dropped before the length test, so control characters do not use up the limit.
    if (is_control(c)) continue;
    if (kept.size() == k_folder_title_chars) break;
    kept.push_back(c);
  }
  const std::string cut = encode_utf8(kept);
  // Trimmed after the cut, because the cut itself can leave a space at the end. The result is a
  // view into cut and has to be copied on return.
  std::string_view trimmed = trim_white_space(cut);
  if (trimmed.empty()) return std::string(k_default_folder_title);
  return std::string(trimmed);
}

Result<std::string> parse_log_line(std::string_view body) {
  static constexpr std::array<RecordField, 1> k_fields{{{"line", true}}};
  auto slots = read_request_record(body, k_fields, 1);
  if (!slots.ok()) return fail(std::string(k_log_refusal));
  auto line = json_string(*(*slots)[0]);
  if (!line) return fail(std::string(k_log_refusal));
  std::u32string one_line;
  // clean_text alone would keep control characters that are not white space. As spaces they merge
  // with their neighbours, so an escape character between two spaces leaves one space.
  for (char32_t c : code_points(*line)) one_line.push_back(is_control(c) ? U' ' : c);
  std::string cleaned = clean_text(encode_utf8(one_line), k_log_line_chars);
  if (cleaned.empty()) return fail(std::string(k_log_needs_text));
  return cleaned;
}

Result<OpenRequest> parse_open_request(std::string_view body) {
  static constexpr std::array<RecordField, 6> k_fields{{{"kind", true},
                                                        {"id", true},
                                                        {"x", false},
                                                        {"y", false},
                                                        {"width", false},
                                                        {"height", false}}};
  // The array form must list all six values, with null for a number that is not set: ["chat", "a",
  // null, null, null, null]. The object form may simply leave the numbers out.
  auto slots = read_request_record(body, k_fields, k_fields.size());
  if (!slots.ok()) return fail(std::string(k_open_refusal));
  auto kind = window_kind(*(*slots)[0]);
  auto id = json_string(*(*slots)[1]);
  if (!kind || !id) return fail(std::string(k_open_refusal));

  OpenRequest request;
  request.kind = *kind;
  request.id = std::move(*id);
  // The order must follow k_fields from index 2 on: numbers[i] takes slot 2 + i, so slot 4 lands
  // in width.
  std::optional<double>* numbers[] = {&request.x, &request.y, &request.width, &request.height};
  for (size_t i = 0; i < 4; ++i) {
    auto number = optional_number((*slots)[2 + i]);
    if (!number.ok()) return fail(std::string(k_open_refusal));
    *numbers[i] = *number;
  }
  return request;
}

}  // namespace vantrel::server
