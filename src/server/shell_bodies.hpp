#pragma once

// The small JSON requests the page sends to the shell endpoints. Each parser
// is a pure function from body bytes to a record or to the record's one fixed
// refusal message: the page learns that its body was wrong, never how, so
// nothing of the body is echoed back. Any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/capabilities.hpp"
#include "util/result.hpp"
#include "util/strict_json.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_notification_refusal = "Expected {title, body}";
inline constexpr std::string_view k_notification_needs_title = "A notification needs a title";
inline constexpr std::string_view k_folder_refusal = "Expected {title}";
inline constexpr std::string_view k_default_folder_title = "Choose a folder";
inline constexpr std::string_view k_log_refusal = "Expected {line}";
inline constexpr std::string_view k_log_needs_text = "A log line needs text";
inline constexpr std::string_view k_open_refusal =
    "Expected {kind: chat|task, id, x?, y?, width?, height?}";

// Limits in characters.
inline constexpr size_t k_notification_title_chars = 120;
inline constexpr size_t k_notification_body_chars = 300;
inline constexpr size_t k_folder_title_chars = 120;
inline constexpr size_t k_log_line_chars = 300;

struct Notification {
  std::string title;
  std::string body;
};

struct FolderRequest {
  std::optional<std::string> title;
};

struct OpenRequest {
  Spec::Kind kind = Spec::Kind::chat;
  std::string id;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
};

// The reading rules every request record shares: one strict JSON value with
// only JSON white space around it, then an object with no key but the
// fields' own, or an array of the values in field order. The array form may
// end after `array_min` elements; the fields left off are absent. Slots are
// in field order; an optional field is empty when absent. The error text is
// for the caller's eyes only: refusals show the record's own message.
Result<std::vector<std::optional<Json>>> read_request_record(
    std::string_view body, std::span<const RecordField> fields, size_t array_min);

// White_Space runs become one space, the ends are trimmed, and a text longer
// than `limit` characters keeps limit - 1 of them followed by "…". Other
// characters, control characters included, stay as they are.
std::string clean_text(std::string_view text, size_t limit);

// A cleaned notification, or "Expected {title, body}" or "A notification
// needs a title".
Result<Notification> parse_notification(std::string_view body);

// The folder dialog's title: never empty, at most 120 characters, "Choose a
// folder" when the request names none. Fails with "Expected {title}".
Result<std::string> parse_folder_request(std::string_view body);

// The page's log line as one line: control characters become spaces, then it
// is cleaned like a notification to at most 300 characters. Fails with
// "Expected {line}" or "A log line needs text".
Result<std::string> parse_log_line(std::string_view body);

// The request as sent; validate_spec checks the id and bounds the numbers.
Result<OpenRequest> parse_open_request(std::string_view body);

}  // namespace vantrel::server
