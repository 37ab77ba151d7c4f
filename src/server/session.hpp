#pragma once

// The proof that a request comes from one of the shell's own windows: a
// one-time link, redeemed once, sets a session cookie that every later
// request carries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "util/poison_mutex.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_session_path = "/__vantrel/session";

class Session {
 public:
  // The cookie name carries the port, so the cookie belongs to this run's
  // server only. The secret comes from the kernel's random source.
  explicit Session(uint16_t port);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& cookie_name() const { return m_cookie_name; }
  const std::string& secret() const { return m_secret; }

 private:
  friend std::string new_session_link(Session& session);
  friend Reply redeem_session_link(Session& session, const RequestHead& head);

  std::string m_cookie_name;
  std::string m_secret;
  PoisonMutex<std::optional<std::string>> m_pending_nonce{"session lock"};
};

// A fresh one-time link ("/__vantrel/session?nonce=…"); it replaces any
// link still pending.
std::string new_session_link(Session& session);

// 303 to "/" with the session cookie when the request passes the guard and
// its first "nonce=" item is the pending nonce; 403 otherwise.
Reply redeem_session_link(Session& session, const RequestHead& head);

// The pieces of one "cookie" header value, split at ";".
bool has_session_cookie(const Session& session, std::span<const std::string_view> pieces);

// "name=secret; Path=/; HttpOnly; SameSite=Strict"
std::string session_cookie(const Session& session);

// Time depends only on the lengths, never on where the bytes differ.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace vantrel::server
