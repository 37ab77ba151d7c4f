#include "supervisor/discovery_cache.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace vantrel {
namespace {

// The coarsest modification-time step of the file systems a home may live
// on (2 s on FAT). A file changed less than this before it was read could be
// rewritten in place with the same size and the same time stamp.
constexpr std::chrono::seconds k_timestamp_step{2};

std::chrono::nanoseconds since_epoch(const timespec& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

bool DiscoveryCache::same_supervisor(const Reading& a, const Reading& b) {
  if (a.pid != b.pid || a.connection.has_value() != b.connection.has_value()) return false;
  if (!a.connection) return true;
  const SupervisorConnection& x = *a.connection;
  const SupervisorConnection& y = *b.connection;
  return x.base_url == y.base_url && x.host == y.host && x.port == y.port && x.token == y.token;
}

std::optional<FileIdentity> regular_file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size), since_epoch(st.st_mtim)};
}

// A descriptor that becomes readable when the process ends; -1 with errno
// set when there is none.
static int open_process_handle(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

DiscoveryCache::DiscoveryCache(fs::path home) : m_home(std::move(home)) {
  m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_watch < 0) return;
  constexpr uint32_t k_changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (::inotify_add_watch(m_watch, m_home.c_str(), k_changes) < 0) {
    ::close(m_watch);
    m_watch = -1;
  }
}

DiscoveryCache::~DiscoveryCache() {
  forget_process();
  if (m_watch >= 0) ::close(m_watch);
}

void DiscoveryCache::forget_process() {
  if (m_process < 0) return;
  ::close(m_process);
  m_process = -1;
}

void DiscoveryCache::follow_process(Reading& reading) {
  forget_process();
  reading.alive = Liveness::probe;
  if (!reading.connection) return;
  int handle = open_process_handle(reading.pid);
  if (handle < 0) {
    // No such process (or no pid at all); otherwise the kernel cannot give
    // a handle and every call probes.
    if (errno == ESRCH || errno == EINVAL) reading.alive = Liveness::ended;
    return;
  }
  m_process = handle;
  reading.alive = Liveness::followed;
}

DiscoveryCache::News DiscoveryCache::news() {
  News found{false, false};
  pollfd watched[2];
  nfds_t count = 0;
  if (m_watch >= 0) watched[count++] = pollfd{m_watch, POLLIN, 0};
  if (m_process >= 0) watched[count++] = pollfd{m_process, POLLIN, 0};
  if (count > 0) {
    int n;
    do {
      n = ::poll(watched, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return News{true, false};
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (watched[i].fd == m_watch) found.files = !quiet();
      if (watched[i].fd == m_process) found.process_ended = true;
    }
  }
  if (m_watch < 0) found.files = true;  // no watch (or a broken one): look every time
  return found;
}

bool DiscoveryCache::quiet() {
  if (m_watch < 0) return false;
  bool news = false;
  alignas(inotify_event) char events[4096];
  for (;;) {
    ssize_t n = ::read(m_watch, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {  // the watch is broken: stat calls from now on
      ::close(m_watch);
      m_watch = -1;
      return false;
    }
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, events + at, sizeof event);
      const char* name = events + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        news = true;
        if (!(event.mask & IN_Q_OVERFLOW)) {  // the home itself went: the watch is gone
          ::close(m_watch);
          m_watch = -1;
          return false;
        }
        continue;
      }
      std::string_view changed(name, event.len ? ::strnlen(name, event.len) : 0);
      if (changed == k_discovery_file || changed == k_token_file) news = true;
    }
  }
  return !news;
}

void DiscoveryCache::refresh() {
  // A file that is missing or not a regular file gives no connection, and is
  // never opened (a named pipe would block the opener).
  auto discovery = regular_file_identity(m_home / k_discovery_file);
  auto token = discovery ? regular_file_identity(m_home / k_token_file) : std::nullopt;
  if (!discovery || !token) {
    forget_process();
    m_last.reset();
    return;
  }
  if (!m_last || !m_last->settled || m_last->discovery != *discovery || m_last->token != *token) {
    Reading fresh = read(*discovery, *token);
    // Read again with the same content (a file just written is read on
    // every call): the same Supervisor, followed as before.
    if (m_last && same_supervisor(*m_last, fresh)) {
      fresh.alive = m_last->alive;
      m_last = std::move(fresh);
      return;
    }
    m_last = std::move(fresh);
    follow_process(*m_last);
    ++m_readings;
  }
}

DiscoveryCache::Reading DiscoveryCache::read(const FileIdentity& discovery,
                                             const FileIdentity& token) const {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  Reading reading{discovery, token, std::nullopt, 0, false};
  reading.settled =
      discovery.modified + k_timestamp_step < now && token.modified + k_timestamp_step < now;
  auto record = read_discovery_record(m_home / k_discovery_file);
  if (!record) return reading;
  auto text = read_token(m_home / k_token_file);
  if (!text) return reading;
  reading.pid = static_cast<pid_t>(record->pid);
  reading.connection = connection_to(std::move(*record), std::move(*text));
  return reading;
}

std::optional<SupervisorConnection> DiscoveryCache::current(uint64_t* reading) {
  std::lock_guard lock(m_mutex);
  // Without news the files are as the last call found them, whatever
  // their time stamps say. One call asks for the news of both files and of
  // the process.
  const News found = m_checked ? news() : News{true, false};
  if (found.process_ended && m_last && m_last->alive == Liveness::followed) {
    forget_process();
    m_last->alive = Liveness::ended;
  }
  if (found.files) {
    refresh();
    m_checked = true;
  }
  if (!m_last || !m_last->connection) return std::nullopt;
  if (m_last->alive == Liveness::ended) return std::nullopt;
  if (m_last->alive == Liveness::probe && !process_exists(m_last->pid)) return std::nullopt;
  if (reading) *reading = m_readings;
  return m_last->connection;
}

}  // namespace vantrel
