#pragma once

// The listening socket: 127.0.0.1 only, close-on-exec, non-blocking.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/result.hpp"

namespace vantrel::server {

class Listener {
 public:
  // Binds 127.0.0.1 on `port` (0: the system picks one) and listens.
  static Result<Listener> bind(uint16_t port);

  Listener(Listener&& other) noexcept;
  Listener& operator=(Listener&& other) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  int fd() const { return m_fd; }
  uint16_t port() const { return m_port; }
  // Hands the socket to its new owner.
  int release();

 private:
  Listener(int fd, uint16_t port) : m_fd(fd), m_port(port) {}
  int m_fd = -1;
  uint16_t m_port = 0;
};

// The web application keeps its preferences in the storage of its origin,
// so the listener tries the port of the last run first (kept in the home
// directory) and falls back to one the system picks when that is taken.
Result<Listener> open_listener(const std::filesystem::path& home);

// The remembered port, or nothing when the file is missing or malformed.
std::optional<uint16_t> remembered_port(const std::filesystem::path& home);

}  // namespace vantrel::server
