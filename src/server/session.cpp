/*
 * Trades a one-time nonce for a lasting cookie. new_session_link stores a random nonce in the
 * session and puts it in a link; redeem_session_link compares a request's nonce with the stored
 * one, clears it and sets the cookie; has_session_cookie looks for that cookie in later requests.
 * Only the pending nonce changes after construction, so it alone sits behind a lock.
 */
#include "server/session.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <exception>

#include "server/guard.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace vantrel::server {
namespace {

// Aborts when the random source throws, because a session must not run without an unpredictable
// secret.
std::string session_random_hex(size_t n_bytes) {
  try {
    return random_hex(n_bytes);
  } catch (const std::exception&) {
    log_line("OS random number generator");
    std::abort();
  }
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of the first "nonce=" item of the query, taken literally.
std::optional<std::string_view> nonce_item(std::string_view query) {
  for (;;) {
    size_t amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    // Matches only at the start of an item: "a=1&nonce=ab" gives "ab", "xnonce=ab" gives nothing,
    // and a bare "nonce=" gives an empty value.
    if (item.size() >= 6 && item.starts_with("nonce=")) return item.substr(6);
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

Session::Session(uint16_t port)
    : m_cookie_name(fmt::format("vantrel_session_{}", port)), m_secret(session_random_hex(32)) {}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^
                                              static_cast<unsigned char>(b[i])));
    // Keeps the compiler from turning the loop into an early exit.
    asm volatile("" : "+r"(diff));
  }
  return diff == 0;
}

std::string new_session_link(Session& session) {
  std::string nonce = session_random_hex(32);
  {
    auto pending = session.m_pending_nonce.lock();
    *pending = nonce;
  }
  return fmt::format("{}?nonce={}", k_session_path, nonce);
}

std::string session_cookie(const Session& session) {
  return fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", session.cookie_name(),
                     session.secret());
}

Reply redeem_session_link(Session& session, const RequestHead& head) {
  // A refusal here comes before the nonce is looked at, so it does not use up the link.
  if (guard_request(head)) return json_error(403, ErrorCode::forbidden, "Refused");

  bool matched = false;
  std::optional<RequestUri> uri = parse_request_uri(head.target());
  if (uri && uri->query) {
    if (std::optional<std::string_view> nonce = nonce_item(*uri->query)) {
      auto pending = session.m_pending_nonce.lock();
      // Comparing and clearing under one lock lets only one of two simultaneous requests win; a
      // wrong nonce leaves the pending one usable.
      if (pending->has_value() && constant_time_equal(*nonce, **pending)) {
        matched = true;
        pending->reset();
      }
    }
  }
  if (!matched) {
    return json_error(403, ErrorCode::forbidden,
                      "This link has already been used. Reopen the Vantrel window.");
  }
  Reply reply;
  // 303 makes the browser fetch "/" with GET, which takes the nonce out of the address.
  reply.status = 303;
  reply.add_header("location", "/");
  reply.add_header("cache-control", "no-store");
  reply.add_header("set-cookie", session_cookie(session));
  return reply;
}

bool has_session_cookie(const Session& session, std::span<const std::string_view> pieces) {
  for (std::string_view raw : pieces) {
    std::string_view piece = trim_blanks(raw);
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    if (piece.substr(0, eq) != session.cookie_name()) continue;
    // A wrong value does not end the search, so a stale cookie of the same name cannot hide the
    // right one.
    if (constant_time_equal(piece.substr(eq + 1), session.secret())) return true;
  }
  return false;
}

}  // namespace vantrel::server
