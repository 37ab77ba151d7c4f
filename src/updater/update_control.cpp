#include "updater/update_control.hpp"

#include <fmt/format.h>

#include <thread>

#include "updater/task_activity.hpp"
#include "updater/update_check.hpp"
#include "updater/update_download.hpp"
#include "updater/update_install.hpp"

namespace vantrel {

nlohmann::json EnabledUpdateControl::status() {
  return update_status_json(snapshot_update_status(*m_state));
}

nlohmann::json EnabledUpdateControl::check() { return update_status_json(check_now(m_state)); }

Result<nlohmann::json> EnabledUpdateControl::install() {
  enum class Outcome { nothing_found, recorded, start_download };
  Outcome outcome = m_state->locked([](UpdaterGuarded& g) {
    if (!g.found_update) return Outcome::nothing_found;
    // Installed already: a second download of the same release helps nobody.
    if (g.status.phase == UpdatePhase::installed) return Outcome::recorded;
    g.install_requested = true;
    // A running download sees the request once its package is verified; a
    // running check starts none, so the user asks again after it.
    if (g.task_running) return Outcome::recorded;
    g.task_running = true;
    g.status.error.reset();
    return Outcome::start_download;
  });
  if (outcome == Outcome::nothing_found)
    return fail("There is no update to install; check for one first.");
  if (outcome == Outcome::start_download)
    spawn_update_task(m_state, run_update_download(m_state), "update download");
  return status();
}

nlohmann::json EnabledUpdateControl::cancel() {
  UpdateSettings settings = load_update_settings(m_state->home());
  // The reply is the status as the cancel found it: read after the lock, a
  // download stopped meanwhile had already gone back to "available" or not,
  // as the threads happened to run.
  UpdateStatus found = m_state->locked([&](UpdaterGuarded& g) {
    g.install_requested = false;
    if (g.status.phase == UpdatePhase::waiting) {
      g.status.phase = UpdatePhase::available;
      g.status.busy_tasks = 0;
    } else if (g.status.phase == UpdatePhase::downloading) {
      // A stalled server must not hold the updater; the task ends at once.
      g.download_stop.request_stop();
    }
    apply_settings(g.status, settings);
    return g.status;
  });
  return update_status_json(found);
}

Status EnabledUpdateControl::restart() {
  bool installed = m_state->locked([](UpdaterGuarded& g) { return g.status.phase == UpdatePhase::installed; });
  if (!installed) return fail("No installed update is waiting for a restart.");
  // Restarting stops the Supervisor, and with it any agent's work in progress.
  const auto& services = m_state->services();
  TaskActivity activity = any_task_running_blocking(*services.supervisor, services.timing.quit_query);
  if (activity.kind != TaskActivity::Kind::idle)
    return fail("Agent tasks are running; restart when they finish.");
  std::thread(restart_into_update, m_state).detach();
  return {};
}

Result<nlohmann::json> EnabledUpdateControl::settings(std::string_view body) {
  auto change = parse_settings_change(body);
  if (!change) return fail(fmt::format("Bad settings: {}", change.error()));
  auto saved = save_update_settings(m_state->home(), *change);
  if (!saved) return std::move(saved).take_error();
  m_state->wake().fire();
  return status();
}

nlohmann::json DisabledUpdateControl::status() {
  UpdateStatus off = default_update_status(m_version, load_update_settings(m_home));
  off.enabled = false;
  off.reason = m_reason;
  return update_status_json(off);
}

Result<nlohmann::json> DisabledUpdateControl::install() {
  return fail(fmt::format("Updates are off in this build: {}", m_reason));
}

Status DisabledUpdateControl::restart() { return fail("Updates are off in this build"); }

Result<nlohmann::json> DisabledUpdateControl::settings(std::string_view body) {
  auto change = parse_settings_change(body);
  if (!change) return fail(fmt::format("Bad settings: {}", change.error()));
  auto saved = save_update_settings(m_home, *change);
  if (!saved) return std::move(saved).take_error();
  return status();
}

}  // namespace vantrel
