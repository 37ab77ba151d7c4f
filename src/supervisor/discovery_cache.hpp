#pragma once

// The discovery files as the loopback server reads them for every request:
// the last reading is kept with the identity of both files and used again
// while neither file has changed, so a request costs two stat calls and one
// liveness probe instead of two opens, two reads and a parse. Where the home
// directory can be watched, a call that finds no news of either file in the
// watch's queue skips even the stat calls: the kernel queues the news before
// the write or rename that caused it returns, so the next call still sees
// every change. A Supervisor that restarts writes new files, and the next
// call reads them. The named process is followed by a handle that the
// kernel makes readable when it ends, polled with the watch, so a call with
// no news costs one system call.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "supervisor/discovery.hpp"

namespace vantrel {

// What tells one version of a file from another without reading it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  std::chrono::nanoseconds modified{0};  // since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular file (links followed); nothing when it is
// missing or anything else (a named pipe, a folder, a device).
std::optional<FileIdentity> regular_file_identity(const fs::path& path);

// Safe from any thread; never blocks on a file (see read_file_limited).
class DiscoveryCache {
 public:
  explicit DiscoveryCache(fs::path home);
  ~DiscoveryCache();
  DiscoveryCache(const DiscoveryCache&) = delete;
  DiscoveryCache& operator=(const DiscoveryCache&) = delete;

  // What read_discovery(home) gives, the pid's liveness probed every time.
  // `reading`, when given, gets a number that changes whenever the files
  // are read afresh.
  std::optional<SupervisorConnection> current(uint64_t* reading = nullptr);

 private:
  // How the process the files name is known to live.
  enum class Liveness {
    probe,     // asked of the kernel by pid on every call
    followed,  // by a handle that is readable once it has ended
    ended,
  };
  struct Reading {
    FileIdentity discovery;
    FileIdentity token;
    std::optional<SupervisorConnection> connection;  // nothing: the files do not make one
    pid_t pid = 0;
    // Both files were older than the timestamp granularity when they were
    // read, so a later write in place cannot leave the identity unchanged.
    bool settled = false;
    Liveness alive = Liveness::probe;
  };
  struct News {
    bool files = true;  // either file may have changed
    bool process_ended = false;
  };
  Reading read(const FileIdentity& discovery, const FileIdentity& token) const;
  static bool same_supervisor(const Reading& a, const Reading& b);
  void refresh();
  // Under the lock. True when the watch has seen nothing of either file
  // since the last call; false without a watch.
  bool quiet();
  // Under the lock: what changed since the last call, in one look at the
  // watch and the process handle.
  News news();
  void follow_process(Reading& reading);
  void forget_process();

  const fs::path m_home;
  std::mutex m_mutex;
  std::optional<Reading> m_last;
  int m_watch = -1;        // the inotify descriptor, -1 when the home cannot be watched
  int m_process = -1;      // the handle of the process of m_last, or -1
  bool m_checked = false;  // m_last reflects the files as of the last call
  uint64_t m_readings = 0;
};

}  // namespace vantrel
