#pragma once

// A test client that speaks bytes: what it sends and reads is exactly what
// crosses the wire, so the tests see the server's framing as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::server::testing {

struct RawResponse {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header (name ignoring case), or null.
  const std::string* header(std::string_view name) const;
};

class RawClient {
 public:
  // Connects to address:port; throws when it cannot.
  RawClient(uint16_t port, const char* address = "127.0.0.1");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // 0 when a connection to address:port succeeds, else the errno.
  static int try_connect(uint16_t port, const char* address);

  void send(std::string_view bytes);
  // One response; a response to HEAD carries no body whatever its length says.
  // Nothing when the server closed (or went silent past a safety deadline)
  // before a whole response arrived.
  std::optional<RawResponse> read_response(bool head_only = false);
  // Every byte until the server closes the connection; nothing when it has
  // not closed within the safety deadline.
  std::optional<std::string> read_to_close();
  // True when the server has closed (read gives end of stream); false when
  // nothing arrived within `wait_ms`.
  bool closed_within(int wait_ms);
  // True when nothing at all (no byte, no close) arrives within `wait_ms`.
  bool silent_for(int wait_ms);

 private:
  bool fill(int wait_ms);  // reads more into m_pending; false on close or silence
  int m_fd = -1;
  bool m_eof = false;
  std::string m_pending;
};

// "line|line|…" with "|" for CRLF; "||" ends the head and the rest is the
// body; without "||" the head is ended for you.
std::string http_request(std::string_view lines);

}  // namespace vantrel::server::testing
