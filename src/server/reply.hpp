#pragma once

// The forms every handler of the loopback server answers in.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::server {

// The whole vocabulary of error codes the server answers with.
enum class ErrorCode {
  forbidden,
  unauthorized,
  not_found,
  method_not_allowed,
  too_large,
  bad_request,
  internal,
  supervisor_unavailable,
  notifications_unavailable,
  notifications_denied,
  windows_unavailable,
  updates_unavailable,
  files_unavailable,
  files_failed,
  update_refused,
  fetch_failed,
  bad_gateway,
  window_not_remembered,
  too_many_streams,
  supervisor_timeout,
};

std::string_view error_code_text(ErrorCode code);

// What became of the wire once a handler returned.
enum class ReplyWire {
  pending,  // the connection writes this reply
  written,  // the handler wrote its own reply (a streamed answer)
  taken,    // the handler took the socket over (a bridge)
};

struct Header {
  std::string name;
  std::string value;
};

// A body that is constant data of the program, stored brotli-compressed:
// decoded piece by piece as it is written, so no whole copy is made.
struct StoredBody {
  std::string_view brotli;
  uint64_t plain_length = 0;
};

struct Reply {
  unsigned status = 200;
  std::vector<Header> headers;  // sent in this order
  std::string body;
  std::optional<StoredBody> stored;  // when set, sent in place of `body`
  ReplyWire wire = ReplyWire::pending;

  // For values the server builds: one that is not header text is left out,
  // so nothing from a request can split the reply.
  void add_header(std::string_view name, std::string_view value);

  // First value of a header (name compared ignoring ASCII case), or null.
  const std::string* header(std::string_view name) const;
};

// Every byte is visible ASCII (0x20 to 0x7E) or a tab.
bool is_header_text(std::string_view value);

// {"error": code, "message": message}, content type application/json.
Reply json_error(unsigned status, ErrorCode code, std::string_view message);

// The refusal of an upgrade request: no body, "connection: close".
Reply empty_reply(unsigned status);

// 200 with the compact JSON text; an empty body when the value cannot be
// written (text that is not UTF-8).
Reply json_reply(const nlohmann::json& value);

// text is prefix, or continues it with "/" or "?".
bool path_has_prefix(std::string_view text, std::string_view prefix);

}  // namespace vantrel::server
