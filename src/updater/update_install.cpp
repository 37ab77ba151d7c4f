/*
 * Moves the held package out of the shared state, writes a restart marker, lets the backend
 * install and records the result under the lock. The download task and the exit sequence both come
 * through install_update; the restart thread runs later, once the phase is "installed". A failure
 * undoes the marker and gives the package back.
 */
#include "updater/update_install.hpp"

#include <exception>
#include <thread>

#include "updater/restart_marker.hpp"
#include "updater/task_activity.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

// Turns a standard exception into a failed Status, so that install_update still reaches the code
// that restores the package and settles the state.
Status install_package(UpdateBackend& backend, const ReleaseRecord& release, const Package& package) {
  try {
    return backend.install(release, package);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

bool install_update(UpdaterState& state, std::string_view reason) {
  struct Taken {
    ReleaseRecord release;
    Package package;
  };
  // Taking the package and setting the flags in one lock means a second caller finds no package
  // and returns false. The reset is needed because a moved-from optional still counts as holding a
  // value.
  auto taken = state.locked([](UpdaterGuarded& g) -> std::optional<Taken> {
    if (!g.found_update || !g.package_bytes) return std::nullopt;
    Taken t{*g.found_update, std::move(*g.package_bytes)};
    g.package_bytes.reset();
    g.status.phase = UpdatePhase::installing;
    g.installing = true;
    return t;
  });
  if (!taken) return false;
  const ReleaseRecord& release = taken->release;
  const auto& services = state.services();

  log_fmt("updates: installing {} {} (no task running)", release.version, reason);
  bool restart_supervisor = services.supervisor->owned_by_app();
  const auto marker_path = restart_marker_path(state.home());
  RestartMarker marker{services.running_version, release.version, restart_supervisor,
                       epoch_ms(services.timing.clock())};
  // A marker that cannot be written is logged and does not stop the installation.
  if (auto written = write_file_atomic(marker_path, serialize_restart_marker(marker)); !written)
    log_fmt("updates: cannot write {}: {}", marker_path.filename().string(), written.error());

  Status installed = install_package(*services.backend, release, taken->package);
  if (installed) {
    log_fmt("updates: Vantrel {} is installed; it runs after a restart", release.version);
    state.locked([&](UpdaterGuarded& g) {
      g.status.error.reset();
      g.status.phase = UpdatePhase::installed;
      state.settle_install(g);
    });
    return true;
  }
  log_fmt("updates: install failed: {}", installed.error());
  std::error_code ignored;
  // A marker left behind would name a version that was not installed. The error is ignored, as the
  // result to report is the failed install.
  std::filesystem::remove(marker_path, ignored);
  state.locked([&](UpdaterGuarded& g) {
    // With the package back, another attempt needs no download. The request is withdrawn, so
    // quitting does not retry by itself.
    g.package_bytes = std::move(taken->package);
    g.install_requested = false;
    g.status.phase = UpdatePhase::available;
    g.status.error = UpdateError{UpdateErrorKind::install,
                                 fmt::format("The update could not be installed: {}", installed.error())};
    state.settle_install(g);
  });
  return false;
}

void install_on_quit(const std::shared_ptr<UpdaterState>& state) {
  const auto& timing = state->services().timing;
  // An installation the download task started must not be cut off by the exit.
  if (!state->wait_for_install(timing.quit_install)) return;
  // Read after the wait: an installation that just ended has either used up the package or
  // withdrawn the request, so it is not repeated here.
  bool ready = state->locked([](UpdaterGuarded& g) { return g.install_requested && g.package_bytes; });
  if (!ready) return;
  TaskActivity activity = any_task_running_blocking(*state->services().supervisor, timing.quit_query);
  if (activity.kind != TaskActivity::Kind::idle) {
    log_line("updates: tasks are running; the update waits for the next quiet moment");
    return;
  }
  (void)install_update(*state, "on quit");
}

// The pointer is taken by value because the thread is detached and must keep the state alive
// itself. The Supervisor is stopped before the restart, after a delay that gives the calling
// restart() time to return.
void restart_into_update(std::shared_ptr<UpdaterState> state) {
  std::this_thread::sleep_for(state->services().timing.restart_delay);
  state->services().supervisor->stop_supervisor();
  log_line("updates: restarting into the new version");
  state->services().backend->restart();
}

}  // namespace vantrel
