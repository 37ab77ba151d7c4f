#pragma once

// For the proxy tests: a scripted Supervisor that speaks raw bytes on its own
// threads (so a test decides exactly what the shell receives: an early
// answer, a stall, a close mid-body, a first frame inside the 101), and the
// real server pointed at it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/fakes.hpp"
#include "server/listener.hpp"
#include "server/raw_client.hpp"
#include "server/run_server.hpp"

namespace vantrel::server::testing {

// Only a guard against a hung test; nothing measures time with it.
constexpr int k_peer_safety_ms = 10000;

// One accepted connection of the scripted Supervisor, its request head read.
class Peer {
 public:
  explicit Peer(int fd) : m_fd(fd) {}
  int fd() const { return m_fd; }
  const std::string& head() const { return m_head; }

  // Reads up to the end of the head; false when the shell closed first (or
  // sent nothing within `wait_ms`).
  bool read_head(int wait_ms = k_peer_safety_ms) {
    size_t end;
    while ((end = m_pending.find("\r\n\r\n")) == std::string::npos)
      if (m_pending.size() > 64 * 1024 || !fill(wait_ms)) return false;
    m_head = m_pending.substr(0, end + 4);
    m_pending.erase(0, end + 4);
    return true;
  }
  // Exactly n bytes after the head (fewer when the shell closed).
  std::string read_bytes(size_t n) {
    while (m_pending.size() < n)
      if (!fill()) break;
    std::string out = m_pending.substr(0, n);
    m_pending.erase(0, out.size());
    return out;
  }
  // Up to and including `marker`.
  std::string read_until(std::string_view marker) {
    size_t at;
    while ((at = m_pending.find(marker)) == std::string::npos)
      if (!fill()) return std::exchange(m_pending, {});
    std::string out = m_pending.substr(0, at + marker.size());
    m_pending.erase(0, out.size());
    return out;
  }
  // Counts the bytes until the shell closes or half-closes.
  size_t drain() {
    size_t total = m_pending.size();
    m_pending.clear();
    char chunk[65536];
    for (;;) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, k_peer_safety_ms) <= 0) return total;
      ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n <= 0) return total;
      total += static_cast<size_t>(n);
    }
  }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // True when the shell ends its side within the safety deadline.
  bool sees_end() {
    char c;
    for (;;) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, k_peer_safety_ms) <= 0) return false;
      ssize_t n = ::recv(m_fd, &c, 1, 0);
      if (n <= 0) return true;
    }
  }

 private:
  bool fill(int wait_ms = k_peer_safety_ms) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    m_pending.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int m_fd;
  std::string m_head;
  std::string m_pending;
};

// Listens on 127.0.0.1; every connection runs `script` on a thread of its
// own once its head has arrived, and is closed when the script returns. A
// connection that sends no head within `head_wait_ms` is closed unused, as
// a server ends an idle connection.
class ScriptedSupervisor {
 public:
  using Script = std::function<void(Peer&)>;
  explicit ScriptedSupervisor(Script script, int head_wait_ms = k_peer_safety_ms)
      : m_script(std::move(script)), m_head_wait_ms(head_wait_ms) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0)
      throw std::runtime_error("scripted supervisor cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_accepting = std::thread([this] { accept_loop(); });
  }
  ~ScriptedSupervisor() {
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_accepting.join();
    {
      std::lock_guard lock(m_mutex);
      for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : m_threads) t.join();
    for (int fd : m_fds) ::close(fd);
    ::close(m_listen);
  }
  ScriptedSupervisor(const ScriptedSupervisor&) = delete;
  ScriptedSupervisor& operator=(const ScriptedSupervisor&) = delete;

  uint16_t port() const { return m_port; }
  std::vector<std::string> heads() {
    std::lock_guard lock(m_mutex);
    return m_heads;
  }
  size_t connections() {
    std::lock_guard lock(m_mutex);
    return m_fds.size();
  }
  // Connections closed because no head came.
  size_t closed_unused() {
    std::lock_guard lock(m_mutex);
    return m_closed_unused;
  }
  // The order in which the connection that carried each head was accepted
  // (0 for the first), in the order the heads arrived.
  std::vector<size_t> carriers() {
    std::lock_guard lock(m_mutex);
    return m_carriers;
  }

 private:
  void accept_loop() {
    for (;;) {
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (m_stopping) return;
        if (errno == EINTR) continue;
        return;
      }
      std::lock_guard lock(m_mutex);
      const size_t order = m_fds.size();
      m_fds.push_back(fd);
      m_threads.emplace_back([this, fd, order] {
        Peer peer(fd);
        if (!peer.read_head(m_head_wait_ms)) {
          ::shutdown(fd, SHUT_RDWR);
          std::lock_guard inner(m_mutex);
          ++m_closed_unused;
          return;
        }
        {
          std::lock_guard inner(m_mutex);
          m_heads.push_back(peer.head());
          m_carriers.push_back(order);
        }
        m_script(peer);
        ::shutdown(fd, SHUT_WR);
      });
    }
  }
  Script m_script;
  int m_head_wait_ms;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_accepting;
  std::mutex m_mutex;
  std::vector<int> m_fds;
  std::vector<std::thread> m_threads;
  std::vector<std::string> m_heads;
  std::vector<size_t> m_carriers;
  size_t m_closed_unused = 0;
};

class FixedUpstream final : public UpstreamSource {
 public:
  explicit FixedUpstream(std::optional<SupervisorConnection> connection)
      : m_connection(std::move(connection)) {}
  std::optional<SupervisorConnection> current() override {
    std::lock_guard lock(m_mutex);
    return m_connection;
  }
  // As when the discovery files change.
  void set(std::optional<SupervisorConnection> connection) {
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
  }

 private:
  std::mutex m_mutex;
  std::optional<SupervisorConnection> m_connection;
};

// The real server with the given Supervisor connection (or none) and dialogs.
class ProxyServer {
 public:
  explicit ProxyServer(std::optional<SupervisorConnection> upstream,
                       std::shared_ptr<FileDialogs> dialogs = nullptr,
                       size_t max_bridges = k_max_bridges, FetchDeadlines task_file_deadlines = {},
                       std::chrono::milliseconds proxy_head_deadline = k_proxy_head_deadline) {
    Result<Listener> listener = Listener::bind(0);
    if (!listener.ok()) throw std::runtime_error(listener.error());
    m_port = listener->port();
    m_upstream = std::make_shared<FixedUpstream>(std::move(upstream));
    m_state = std::make_shared<ServerState>(build_server_state(
        m_port, m_upstream, std::make_shared<NoAssets>(),
        std::make_shared<IdleDesktop>(), std::make_shared<Session>(m_port)));
    m_state->dialogs = std::move(dialogs);
    m_state->bridges = std::make_shared<BridgeSlots>(max_bridges);
    m_state->task_file_deadlines = task_file_deadlines;
    m_state->proxy_head_deadline = proxy_head_deadline;
    boost::asio::co_spawn(m_loops.loop(0), run_server(std::move(*listener), m_state, m_pool.get_executor(), m_loops),
                          boost::asio::detached);
  }
  ~ProxyServer() {
    m_loops.stop();
    m_pool.join();
  }
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  uint16_t port() const { return m_port; }
  FixedUpstream& upstream() { return *m_upstream; }
  // A request head as the shell's own window sends it: "METHOD target",
  // then extra header lines joined by "|".
  std::string head(std::string_view start, std::string_view extra = "") const {
    std::string lines = std::string(start) + " HTTP/1.1|Host: 127.0.0.1:" + std::to_string(m_port) +
                        "|Cookie: " + m_state->session->cookie_name() + "=" +
                        m_state->session->secret();
    if (!extra.empty()) lines += "|" + std::string(extra);
    return http_request(lines);
  }

 private:
  EventLoops m_loops{2};
  boost::asio::thread_pool m_pool{2};
  std::shared_ptr<FixedUpstream> m_upstream;
  std::shared_ptr<ServerState> m_state;
  uint16_t m_port = 0;
};

inline SupervisorConnection scripted(const ScriptedSupervisor& supervisor,
                                     std::string token = "real-token") {
  return SupervisorConnection{"127.0.0.1", supervisor.port(), std::move(token)};
}

// The value of a header in a raw head ("name: value" lines), or "(absent)".
inline std::string header_in(std::string_view head, std::string_view name) {
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string needle = "\r\n" + std::string(name) + ":";
  size_t at = lower.find(needle);
  if (at == std::string::npos) return "(absent)";
  size_t start = at + needle.size();
  size_t end = head.find("\r\n", start);
  std::string value(head.substr(start, end - start));
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return value;
}

}  // namespace vantrel::server::testing
