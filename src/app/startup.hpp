#pragma once

// The pieces of start-up before the event loop: the home directory, the
// updater configuration check and the restart marker; run() also creates the
// empty UpdaterCell that the setup hook fills. All run on the main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "updater/restart_marker.hpp"
#include "updater/updater_cell.hpp"

namespace vantrel {

namespace fs = std::filesystem;

class SupervisorControl;

// VANTREL_HOME when set and not empty, else .vantrel under HOME (under
// USERPROFILE only when HOME is unset), made absolute against the working
// directory when it can be read. `getenv` gives a variable or nullptr.
fs::path home_dir_from(const std::function<const char*(const char*)>& getenv,
                       const std::optional<fs::path>& working_dir);

// The same from this process's environment; logs "Vantrel home: {}".
fs::path home_dir();

// The update endpoint templates of the build, in order, or the reason why
// updates are off in this build.
struct UpdaterConfig {
  std::variant<std::vector<std::string>, std::string> value;

  bool enabled() const { return value.index() == 0; }
  const std::vector<std::string>* endpoints() const { return std::get_if<0>(&value); }
  const std::string* off_reason() const { return std::get_if<1>(&value); }
};

// Checks the "updater" entry of the configuration's plug-in settings: a
// non-blank `pubkey` string and an `endpoints` array with at least one string.
UpdaterConfig updater_config_endpoints(const nlohmann::ordered_json& plugins);

// Reads and deletes "desktop-update.json" in home; gives the marker when it
// parses and is fresh at now_ms, and logs "updated from {} to {}" for it. An
// unreadable file is left alone; a malformed or stale one is deleted silently.
std::optional<RestartMarker> take_restart_marker(const fs::path& home, uint64_t now_ms);

// Body of the detached thread that start-up runs when a fresh marker says the
// update stopped this app's Supervisor: starts one again (start_supervisor)
// and logs the state it reached. Reports nothing else.
void restart_supervisor_after_update(const std::shared_ptr<SupervisorControl>& control);

// Where run() meets the shell core's single-instance check and heartbeat:
// the instance lock and then find_running_instance, send_show_request and
// write_app_heartbeat.
bool another_instance_runs(const fs::path& home);
void ask_running_instance_to_show(const fs::path& home);
void write_first_heartbeat(const fs::path& home);

}  // namespace vantrel
