/*
 * Gathers what must be known before the event loop starts: the home directory, whether this build
 * can update, whether an update has just restarted the app, and whether another instance runs. The
 * home comes first, since the marker, the lock and the heartbeat are all files in it. Missing or
 * malformed input ends in a fallback, an empty result or a logged reason, not in a failed start.
 */
#include "app/startup.hpp"

#include "app/single_instance.hpp"

#include <cstdlib>
#include <system_error>

#include "supervisor/start.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

// A marker is a few dozen bytes.
constexpr size_t k_max_marker = 64 * 1024;

}  // namespace

fs::path home_dir_from(const std::function<const char*(const char*)>& getenv,
                       const std::optional<fs::path>& working_dir) {
  fs::path candidate;
  const char* explicit_home = getenv("VANTREL_HOME");
  if (explicit_home != nullptr && *explicit_home != '\0') {
    candidate = explicit_home;
  } else {
    // HOME set but empty still counts as set, so USERPROFILE is not asked; the result is then
    // ".vantrel", which a working directory of "/w" turns into "/w/.vantrel".
    const char* base = getenv("HOME");
    if (base == nullptr) base = getenv("USERPROFILE");
    candidate = fs::path(base != nullptr ? base : "") / ".vantrel";
  }
  // Without a working directory a relative path is returned as it is.
  if (!candidate.native().starts_with('/') && working_dir) candidate = *working_dir / candidate;
  return candidate;
}

fs::path home_dir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  std::optional<fs::path> working_dir;
  if (!ec) working_dir = cwd;
  fs::path home = home_dir_from([](const char* name) { return std::getenv(name); }, working_dir);
  log_fmt("Vantrel home: {}", lossy_utf8(home.native()));
  return home;
}

UpdaterConfig updater_config_endpoints(const nlohmann::ordered_json& plugins) {
  auto entry = plugins.is_object() ? plugins.find("updater") : plugins.end();
  UpdaterConfig config;
  // The checks go from the outside in, so each one looks only inside something the one before has
  // found to be there and of the right type.
  if (!plugins.is_object() || entry == plugins.end()) {
    config.value = std::string(
        "this build has no updater key (plugins.updater in the build's config/app.json)");
  } else if (!entry->is_object() || !entry->contains("pubkey") || !(*entry)["pubkey"].is_string() ||
             trim_white_space((*entry)["pubkey"].get_ref<const std::string&>()).empty()) {
    config.value = std::string("the build's updater config has no public key");
  } else {
    // Entries that are not strings are skipped and the rest keep their order: ["a", 7, "b"] gives
    // a and b, while [7] leaves none and turns updates off.
    std::vector<std::string> endpoints;
    auto list = entry->find("endpoints");
    if (list != entry->end() && list->is_array())
      for (const auto& item : *list)
        if (item.is_string()) endpoints.push_back(item.get<std::string>());
    if (endpoints.empty())
      config.value = std::string("the build's updater config has no endpoint");
    else
      config.value = std::move(endpoints);
  }
  if (const auto* reason = config.off_reason()) log_fmt("updates: off: {}", *reason);
  return config;
}

std::optional<RestartMarker> take_restart_marker(const fs::path& home, uint64_t now_ms) {
  const fs::path file = restart_marker_path(home);
  auto bytes = read_file_limited(file, k_max_marker);
  if (!bytes) return std::nullopt;
  std::error_code ec;
  fs::remove(file, ec);  // whatever it holds, it is used at most once
  auto marker = parse_restart_marker(*bytes);
  // A malformed marker and a stale one look the same to the caller: no update took place.
  if (!marker || !restart_marker_is_fresh(*marker, now_ms)) return std::nullopt;
  log_fmt("updated from {} to {}", marker->from, marker->to);
  return std::move(*marker);
}

void restart_supervisor_after_update(const std::shared_ptr<SupervisorControl>& control) {
  // One attempt, on the calling thread; the state is logged whether or not the Supervisor came up.
  SupervisorStatus status = start_supervisor(*control);
  log_fmt("updates: Supervisor restarted after the update ({})", supervisor_state_name(status.state));
}

// The shell core's single instance and heartbeat plug in here.
// The lock first: of launches made together exactly one gets past it, and
// that one then reads the heartbeat of an instance that may still run
// without holding the lock.
bool another_instance_runs(const fs::path& home) {
  // When the lock is refused the heartbeat is not read at all. When it is granted it stays held
  // until the process ends, even if the heartbeat then names a running instance.
  return !hold_instance_lock(home) || find_running_instance(home);
}
void ask_running_instance_to_show(const fs::path& home) { send_show_request(home); }
void write_first_heartbeat(const fs::path& home) { write_app_heartbeat(home); }

}  // namespace vantrel
