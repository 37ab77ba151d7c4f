#pragma once

// The files through which a running Supervisor is found: its discovery record
// "supervisor.json" and bearer token "token" (written by the Supervisor, only
// read here), and "desktop-owned.json", where the shell records the
// Supervisor it started. Every reader here is silent: an absent, unreadable,
// malformed or stale file counts as absent. Safe from any thread; no lock.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel {

namespace fs = std::filesystem;

inline constexpr std::string_view k_discovery_file = "supervisor.json";
inline constexpr std::string_view k_token_file = "token";
inline constexpr std::string_view k_owned_file = "desktop-owned.json";

// A valid "supervisor.json".
struct Discovery {
  std::string url;
  int64_t pid = 0;
  std::string version;
};

// Where to reach a running Supervisor and the token it expects. The URL is
// always plain http on a loopback host, so the token never leaves the machine.
struct SupervisorConnection {
  std::string base_url;  // the discovery record's url, unchanged
  std::string host;      // as the URL holds it: "127.0.0.1", "[::1]", "localhost"
  uint16_t port = 0;     // the URL's port, else 80
  std::string token;     // the token file, trimmed
};

// Host and port of an http URL on 127.0.0.0/8, [::1] or localhost; nothing for
// any other URL (https included).
struct LoopbackEndpoint {
  std::string host;
  uint16_t port = 0;
};
std::optional<LoopbackEndpoint> loopback_http_endpoint(std::string_view url);

// Reads and checks the record: the three keys with their types, no key twice,
// nothing after the object, a loopback http URL, a pid in 1..2^31-1 whose
// process exists.
std::optional<Discovery> parse_discovery(const fs::path& file);
// The same checks but the last: the process is not looked for.
std::optional<Discovery> read_discovery_record(const fs::path& file);
// The token file, trimmed; nothing when unreadable or not UTF-8.
std::optional<std::string> read_token(const fs::path& file);
// The connection a checked record and its token give.
std::optional<SupervisorConnection> connection_to(Discovery discovery, std::string token);

// The connection of a valid discovery record and a readable token.
std::optional<SupervisorConnection> read_discovery(const fs::path& home);

std::optional<int64_t> discovery_pid(const fs::path& home);
// The pid recorded in "desktop-owned.json"; no liveness test.
std::optional<int64_t> owned_pid(const fs::path& home);

// The compact member "pid":<n>, shared by the ownership record and the heartbeat.
std::string serialize_pid_field(int64_t pid);
// Writes {"pid":<n>,"startTime":<t>} to "desktop-owned.json": a pid alone
// may name another program once the engine has gone, so the record also
// keeps when that process started. Fails when the process cannot be read.
Status write_owned_pid(const fs::path& home, int64_t pid);
void remove_owned_pid(const fs::path& home);
// The pid of "desktop-owned.json" while it still names the engine this shell
// started for `home`: the same process (its start time as recorded), started
// with VANTREL_HOME set to `home`, running the Supervisor. A record that does
// not, an older one without its start time included, is removed and gives
// nothing: whatever it names is not ours to stop.
std::optional<pid_t> owned_supervisor(const fs::path& home);

// When the process started, in clock ticks after boot (/proc/<pid>/stat);
// nothing when it cannot be read.
std::optional<uint64_t> process_start_time(pid_t pid);
// The VANTREL_HOME the process was started with (/proc/<pid>/environ);
// nothing when unset or unreadable (another user's process).
std::optional<std::string> process_home(pid_t pid);

// kill(pid, 0) succeeds or fails with EPERM (another user's process).
bool process_exists(pid_t pid);
// Exists and has not ended: a zombie whose parent has not reaped it yet no
// longer runs.
bool process_running(pid_t pid);

// Whether a NUL-separated command line runs the Supervisor: an engine script
// ("vantrel.js" or "vantrel.mjs") directly followed by "serve".
bool is_supervisor_command_line(std::string_view cmdline);
// Reads /proc/<pid>/cmdline; false when it cannot be read.
bool process_is_supervisor(pid_t pid);

}  // namespace vantrel
