/*
 * Talks to a server over a plain blocking socket, so tests can send malformed or partial requests
 * and see the exact reply bytes. Whatever arrives is gathered in one buffer, and each response is
 * cut from its front, leaving later bytes for the next read. All reading goes through one step
 * that waits, receives once and notes the end of the stream for good; the waiting calls differ
 * only in how they repeat that step and judge its outcome.
 */
#include "server/raw_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/string.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantrel::server::testing {
namespace {

// Only a guard against a hung server; no test measures time with it.
constexpr int k_safety_ms = 10000;

// Returns the descriptor, or -1 with the reason in `err`. A colon in the address selects IPv6.
// Addresses must be numeric, as inet_pton looks up no names.
int open_connection(uint16_t port, const char* address, int& err) {
  sockaddr_storage storage{};
  socklen_t len = 0;
  int family = AF_INET;
  if (std::strchr(address, ':')) {
    family = AF_INET6;
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(port);
    inet_pton(AF_INET6, address, &a6->sin6_addr);
    len = sizeof(sockaddr_in6);
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(port);
    inet_pton(AF_INET, address, &a4->sin_addr);
    len = sizeof(sockaddr_in);
  }
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0) {
    // Taken before close(), which may change errno.
    err = errno;
    ::close(fd);
    return -1;
  }
  err = 0;
  return fd;
}

}  // namespace

const std::string* RawResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (boost::beast::iequals(n, name)) return &v;
  return nullptr;
}

RawClient::RawClient(uint16_t port, const char* address) {
  int err = 0;
  m_fd = open_connection(port, address, err);
  if (m_fd < 0) throw std::runtime_error(std::string("connect: ") + std::strerror(err));
}

RawClient::~RawClient() {
  if (m_fd >= 0) ::close(m_fd);
}

int RawClient::try_connect(uint16_t port, const char* address) {
  int err = 0;
  int fd = open_connection(port, address, err);
  if (fd >= 0) ::close(fd);
  return err;
}

void RawClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the whole test run.
    ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the server may have closed early; the reads tell
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool RawClient::fill(int wait_ms) {
  if (m_eof) return false;
  pollfd p{m_fd, POLLIN, 0};
  int ready = ::poll(&p, 1, wait_ms);
  // Silence returns false just as a close does; callers tell them apart by `m_eof`, which stays
  // unset here.
  if (ready <= 0) return false;
  char chunk[16384];
  ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
  // A receive error, such as a reset, counts as the end too.
  if (n <= 0) {
    m_eof = true;
    return false;
  }
  m_pending.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<RawResponse> RawClient::read_response(bool head_only) {
  size_t end;
  while ((end = m_pending.find("\r\n\r\n")) == std::string::npos)
    if (!fill(k_safety_ms)) return std::nullopt;
  std::string head = m_pending.substr(0, end);
  RawResponse response;
  size_t line_end = head.find("\r\n");
  std::string status_line = head.substr(0, line_end);
  if (!status_line.starts_with("HTTP/1.1 ")) return std::nullopt;
  // In "HTTP/1.1 404 Not Found" the code starts after the 9 characters of "HTTP/1.1 " and takes 3.
  response.status = static_cast<unsigned>(std::stoul(status_line.substr(9, 3)));
  size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    size_t next = head.find("\r\n", at);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(at, next - at);
    size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    response.headers.emplace_back(line.substr(0, colon), value);
    at = next + 2;
  }
  // Drops the head and its 4-byte blank line, so the body starts at the front of the buffer.
  m_pending.erase(0, end + 4);
  size_t length = 0;
  if (const std::string* declared = response.header("content-length"))
    length = std::stoul(*declared);
  // Interim replies (100 Continue) and HEAD replies carry no body.
  if (head_only || response.status < 200) length = 0;
  while (m_pending.size() < length)
    if (!fill(k_safety_ms)) return std::nullopt;
  response.body = m_pending.substr(0, length);
  m_pending.erase(0, length);
  return response;
}

std::optional<std::string> RawClient::read_to_close() {
  while (fill(k_safety_ms)) {
  }
  if (!m_eof) return std::nullopt;
  return std::exchange(m_pending, std::string());
}

bool RawClient::closed_within(int wait_ms) {
  // Bytes that arrive are kept for later reads, and each chunk starts the wait anew, so the total
  // may exceed `wait_ms`.
  while (fill(wait_ms)) {
  }
  return m_eof;
}

bool RawClient::silent_for(int wait_ms) {
  // Bytes buffered earlier do not count as noise. One fill is enough, since the first byte or a
  // close already settles it.
  size_t had = m_pending.size();
  fill(wait_ms);
  return !m_eof && m_pending.size() == had;
}

std::string http_request(std::string_view lines) {
  std::string out;
  // Only the first "||" counts, and the body is copied as it is: "GET / HTTP/1.1|Host: x||a|b" has
  // the body "a|b".
  size_t body_at = lines.find("||");
  std::string_view head = lines.substr(0, body_at);
  for (char c : head) {
    if (c == '|') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  out += "\r\n\r\n";
  if (body_at != std::string_view::npos) out += lines.substr(body_at + 2);
  return out;
}

}  // namespace vantrel::server::testing
