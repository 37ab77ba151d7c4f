#include "supervisor/discovery_cache.hpp"

#include <sys/stat.h>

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

std::optional<FileIdentity> regular_file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<int64_t>(st.st_size), since_epoch(st.st_mtim)};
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

std::optional<SupervisorConnection> DiscoveryCache::current() {
  // A file that is missing or not a regular file gives no connection, and is
  // never opened (a named pipe would block the opener).
  auto discovery = regular_file_identity(m_home / k_discovery_file);
  auto token = discovery ? regular_file_identity(m_home / k_token_file) : std::nullopt;
  std::lock_guard lock(m_mutex);
  if (!discovery || !token) {
    m_last.reset();
    return std::nullopt;
  }
  if (!m_last || !m_last->settled || m_last->discovery != *discovery || m_last->token != *token)
    m_last = read(*discovery, *token);
  if (!m_last->connection || !process_exists(m_last->pid)) return std::nullopt;
  return m_last->connection;
}

}  // namespace vantrel
