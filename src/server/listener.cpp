/*
 * Opens a listening TCP socket on IPv4 loopback, trying first the port recorded under `home`. When
 * there is no usable record or that port cannot be bound, the kernel picks a port and the record
 * is rewritten. A `Listener` owns its descriptor until it is moved from or released, and -1 marks
 * one that owns nothing.
 */
#include "server/listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/files.hpp"
#include "util/log.hpp"
#include "util/strict_json.hpp"

namespace vantrel::server {
namespace {

constexpr int k_backlog = 128;
constexpr const char* k_port_file = "desktop-port.json";

std::string system_error(const char* step, int err) {
  return std::string(step) + ": " + errno_text(err);
}

}  // namespace

Result<Listener> Listener::bind(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error("socket", errno));
  // Failures after this point go through here, so the descriptor is not leaked. The message is
  // built as the argument, before `close` can change errno.
  auto close_with = [fd](std::string text) {
    ::close(fd);
    return fail(std::move(text));
  };
  // Lets a remembered port be bound again while connections from an earlier run are still in
  // TIME_WAIT.
  int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return close_with(system_error("SO_REUSEADDR", errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return close_with(system_error("bind", errno));
  if (::listen(fd, k_backlog) != 0) return close_with(system_error("listen", errno));
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return close_with(system_error("non-blocking mode", errno));
  // With `port` 0 the kernel chooses the number during bind, so the real one has to be read back.
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0)
    return close_with(system_error("local address", errno));
  return Listener(fd, ntohs(bound.sin_port));
}

Listener::Listener(Listener&& other) noexcept : m_fd(other.m_fd), m_port(other.m_port) {
  other.m_fd = -1;
}

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    m_port = other.m_port;
    other.m_fd = -1;
  }
  return *this;
}

Listener::~Listener() {
  if (m_fd >= 0) ::close(m_fd);
}

// The caller must close the returned descriptor; the destructor no longer will.
int Listener::release() {
  int fd = m_fd;
  m_fd = -1;
  return fd;
}

std::optional<uint16_t> remembered_port(const std::filesystem::path& home) {
  Result<std::string> text = read_file_limited(home / k_port_file, 256);
  if (!text.ok()) return std::nullopt;
  auto json = parse_strict_json(*text);
  if (!json.ok() || !json->is_object()) return std::nullopt;
  auto it = json->find("port");
  if (it == json->end() || !it->is_number_unsigned()) return std::nullopt;
  auto port = it->get<uint64_t>();
  // Checked before the narrowing cast, which would turn 65537 into 1. Zero is refused because
  // binding it means any port.
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

Result<Listener> open_listener(const std::filesystem::path& home) {
  std::optional<uint16_t> last = remembered_port(home);
  if (last) {
    Result<Listener> again = Listener::bind(*last);
    if (again.ok()) return again;
  }
  Result<Listener> fresh = Listener::bind(0);
  if (!fresh.ok()) return fresh;
  nlohmann::json record{{"port", fresh->port()}};
  Status saved = write_file_atomic(home / k_port_file, record.dump());
  // A failed save is only logged: the socket already works, and just the next start's choice of
  // port is affected.
  if (!saved.ok()) log_fmt("cannot write {}: {}", (home / k_port_file).string(), saved.error());
  return fresh;
}

}  // namespace vantrel::server
