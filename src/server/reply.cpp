/*
 * Builds the replies that handlers return and decides which bytes may stand in a header value.
 * json_error, empty_reply and json_reply each fill a fresh Reply whose wire stays pending, and set
 * headers through add_header, which drops any value that is_header_text refuses. path_has_prefix
 * stands apart: the router sorts request targets and paths with it.
 */
#include "server/reply.hpp"

#include <boost/beast/core/string.hpp>

#include <cstdint>
#include <cstring>

namespace vantrel::server {

std::string_view error_code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::forbidden: return "forbidden";
    case ErrorCode::unauthorized: return "unauthorized";
    case ErrorCode::not_found: return "not_found";
    case ErrorCode::method_not_allowed: return "method_not_allowed";
    case ErrorCode::too_large: return "too_large";
    case ErrorCode::bad_request: return "bad_request";
    case ErrorCode::internal: return "internal";
    case ErrorCode::supervisor_unavailable: return "supervisor_unavailable";
    case ErrorCode::notifications_unavailable: return "notifications_unavailable";
    case ErrorCode::notifications_denied: return "notifications_denied";
    case ErrorCode::windows_unavailable: return "windows_unavailable";
    case ErrorCode::updates_unavailable: return "updates_unavailable";
    case ErrorCode::files_unavailable: return "files_unavailable";
    case ErrorCode::files_failed: return "files_failed";
    case ErrorCode::update_refused: return "update_refused";
    case ErrorCode::fetch_failed: return "fetch_failed";
    case ErrorCode::bad_gateway: return "bad_gateway";
    case ErrorCode::window_not_remembered: return "window_not_remembered";
    case ErrorCode::too_many_streams: return "too_many_streams";
    case ErrorCode::supervisor_timeout: return "supervisor_timeout";
  }
  // Reached only by a value outside the enumerators; with no default label, a compiler can warn
  // when a new code has no case.
  return "internal";
}

namespace {

bool is_header_byte(unsigned char b) { return b == '\t' || (b >= 0x20 && b <= 0x7e); }

}  // namespace

// Every request's cookie passes through here: eight bytes are looked at
// together, and a word holding a byte below the space or above the tilde is
// looked at byte by byte (a tab is allowed).
bool is_header_text(std::string_view value) {
  constexpr uint64_t k_ones = 0x0101010101010101ull;
  constexpr uint64_t k_highs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= value.size(); i += 8) {
    uint64_t word;
    // Copied because the bytes may start at any alignment; byte order does not matter, as the
    // tests only ask whether some byte matches.
    std::memcpy(&word, value.data() + i, sizeof word);
    // Some byte is below 0x20 / some byte is 0x7f or above (exact for the word).
    const uint64_t below = (word - k_ones * 0x20) & ~word & k_highs;
    // Adding one turns 0x7f into 0x80 and so sets its high bit; `| word` catches 0x80 and up, even
    // 0xff, which wraps round.
    const uint64_t above = ((word + k_ones * (0x7f - 0x7e)) | word) & k_highs;
    if ((below | above) == 0) continue;
    // A flagged word is not yet a refusal: a tab (0x09) also counts as below 0x20, and passes
    // here.
    for (size_t j = i; j < i + 8; ++j)
      if (!is_header_byte(static_cast<unsigned char>(value[j]))) return false;
  }
  // The last size % 8 bytes: a value of 19 bytes makes two words, then indices 16 to 18.
  for (; i < value.size(); ++i)
    if (!is_header_byte(static_cast<unsigned char>(value[i]))) return false;
  return true;
}

void Reply::add_header(std::string_view name, std::string_view value) {
  if (!is_header_text(value)) return;
  headers.push_back(Header{std::string(name), std::string(value)});
}

// The result points into `headers`, so a later add_header may leave it dangling.
const std::string* Reply::header(std::string_view name) const {
  for (const auto& h : headers)
    if (boost::beast::iequals(h.name, name)) return &h.value;
  return nullptr;
}

Reply json_error(unsigned status, ErrorCode code, std::string_view message) {
  nlohmann::ordered_json body;
  body["error"] = std::string(error_code_text(code));
  body["message"] = std::string(message);
  Reply reply;
  reply.status = status;
  reply.add_header("content-type", "application/json");
  // Messages may quote request bytes; bad UTF-8 becomes U+FFFD, never a throw.
  reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return reply;
}

Reply empty_reply(unsigned status) {
  Reply reply;
  reply.status = status;
  reply.add_header("connection", "close");
  return reply;
}

Reply json_reply(const nlohmann::json& value) {
  Reply reply;
  reply.add_header("content-type", "application/json");
  // Unlike the dump in json_error, this one is strict and throws on bad UTF-8; status 200 and the
  // content type then go with the empty body.
  try {
    reply.body = value.dump();
  } catch (const nlohmann::json::exception&) {
    reply.body.clear();
  }
  return reply;
}

// With prefix "/api/v1", "/api/v1/x" and "/api/v1?x=1" match but "/api/v10" does not. The size
// test comes before the indexing, since equal texts have no next byte.
bool path_has_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  if (text.size() == prefix.size()) return true;
  char next = text[prefix.size()];
  return next == '/' || next == '?';
}

}  // namespace vantrel::server
