/*
 * Decides whether another process already serves this home, and keeps this one's own claim
 * visible. The lock settles launches that race each other, while the heartbeat file, with its pid
 * and time, covers an instance that runs without the lock. The heartbeat thread both renews that
 * file and picks up show requests, until the quitting flag ends it.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/home_files.hpp"
#include "util/clock.hpp"
#include "util/files.hpp"
#include "util/strict_json.hpp"
#include "window/app_flags.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr size_t k_heartbeat_max_bytes = 4096;
constexpr int64_t k_max_pid = 2'147'483'647;

// A heartbeat pass and the exit's removal of the file never interleave, so
// a pass that began before app_quitting was set cannot bring the file back.
std::mutex g_heartbeat_mutex;

// Signal 0 delivers nothing; kill() only checks that the process exists and may be signalled.
int probe_process(int64_t pid) {
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return 0;
  return errno;
}

// Homes whose lock this process holds; their descriptors stay open until
// the process ends.
std::mutex g_lock_mutex;
// An flock belongs to the open file, so a second open in this process would collide with its own
// lock; the set answers repeated calls instead.
std::set<std::string> g_locked_homes;

}  // namespace

bool hold_instance_lock(const fs::path& home) {
  std::lock_guard guard(g_lock_mutex);
  if (g_locked_homes.contains(home.string())) return true;
  if (!create_private_dirs(home)) return true;
  const fs::path file = home / std::string(k_instance_lock_file);
  // O_NONBLOCK: a named pipe left there must not hold the launch up.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Read before close(), which may overwrite errno. Any other error means locking does not work
    // here, which must not stop the launch.
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return !held_elsewhere;
  }
  g_locked_homes.insert(home.string());
  return true;
}

std::optional<Instance> parse_instance(std::string_view text) {
  auto doc = parse_strict_json(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  static constexpr std::array<RecordField, 2> fields{RecordField{"pid"}, RecordField{"updatedMs"}};
  auto record = read_record(*doc, fields, RecordRules{UnknownKeys::ignore, ArrayForm::refuse});
  // The values come in the order of `fields`: pid first, then updatedMs.
  if (!record) return std::nullopt;
  auto pid = json_i64(*(*record)[0]);
  auto updated = json_u64(*(*record)[1]);
  if (!pid || !updated) return std::nullopt;
  return Instance{*pid, *updated};
}

std::string instance_text(const Instance& instance) {
  return fmt::format("{{\"pid\":{},\"updatedMs\":{}}}", instance.pid, instance.updated_ms);
}

bool instance_is_running(const Instance& instance, uint64_t now, int64_t own_pid,
                         const ProcessProbe& probe) {
  // kill() treats 0 and negative pids as process groups, and a pid above the limit would not
  // survive the cast to pid_t. A heartbeat with our own pid names no other instance.
  if (instance.pid < 1 || instance.pid > k_max_pid || instance.pid == own_pid) return false;
  if (now != 0) {
    // A time in the future counts as age 0. With now at 20000, an update at 10000 has age 10000
    // and is stale, while one at 10001 is still fresh.
    uint64_t age = now > instance.updated_ms ? now - instance.updated_ms : 0;
    if (age >= k_heartbeat_max_age_ms) return false;
  }
  int err = probe(instance.pid);
  // EPERM also proves the process exists; it just belongs to someone we may not signal.
  return err == 0 || err == EPERM;
}

// Takes no lock itself: heartbeat_thread calls it with g_heartbeat_mutex held, and that mutex is
// not recursive.
void write_app_heartbeat(const fs::path& home) {
  (void)replace_home_file(home / std::string(k_heartbeat_file),
                          instance_text({static_cast<int64_t>(::getpid()), now_ms()}));
}

bool find_running_instance(const fs::path& home) {
  auto text = read_file_limited(home / std::string(k_heartbeat_file), k_heartbeat_max_bytes);
  if (!text) return false;
  auto instance = parse_instance(*text);
  return instance &&
         instance_is_running(*instance, now_ms(), static_cast<int64_t>(::getpid()), probe_process);
}

void remove_app_heartbeat(const fs::path& home) {
  std::lock_guard lock(g_heartbeat_mutex);
  std::error_code ec;
  fs::remove(home / std::string(k_heartbeat_file), ec);
}

void send_show_request(const fs::path& home) {
  (void)replace_home_file(home / std::string(k_show_request_file), std::to_string(now_ms()));
}

void heartbeat_thread(fs::path home) {
  const fs::path request = home / std::string(k_show_request_file);
  for (;;) {
    {
      std::lock_guard lock(g_heartbeat_mutex);
      // Checked under the mutex: a pass either ends before the exit removes the file or sees the
      // flag and writes nothing.
      if (app_quitting()) return;
      write_app_heartbeat(home);
    }
    std::error_code ec;
    // The removal is also the test, so a request is taken once, and several left between two
    // passes show the window once.
    if (fs::remove(request, ec)) show_main_window();
    // sleep_for runs on the steady clock and resumes after a signal.
    std::this_thread::sleep_for(k_heartbeat_period);
  }
}

}  // namespace vantrel
