/*
 * Carries a requested update from its release record to an installed package, as one coroutine. It
 * fetches the package unless one is held already, then loops: check that the request still stands,
 * ask the Supervisor for running tasks, install when idle, otherwise show the waiting phase and
 * sleep. Progress, cancellation and results pass through the locked UpdaterGuarded, and the lock
 * is released before each co_await. Blocking work runs through blocking_call.
 */
#include "updater/update_download.hpp"

#include "updater/blocking_call.hpp"
#include "updater/task_activity.hpp"
#include "updater/update_install.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

namespace asio = boost::asio;

// Downloads into the state; false when the task should end here.
asio::awaitable<bool> download_package(const std::shared_ptr<UpdaterState>& state,
                                       const ReleaseRecord& release) {
  // The new stop source is set in the same lock as the phase, so a cancel that sees "downloading"
  // stops this download. A stopped source stays stopped, so a reused one could end the new
  // download at once.
  std::stop_token stop = state->locked([](UpdaterGuarded& g) {
    g.status.phase = UpdatePhase::downloading;
    g.status.downloaded = 0;
    g.status.total.reset();
    g.download_stop = std::stop_source();
    return g.download_stop.get_token();
  });

  DownloadProgress progress = [weak = std::weak_ptr<UpdaterState>(state)](
                                  uint64_t chunk, std::optional<uint64_t> announced) {
    if (auto s = weak.lock()) {
      s->locked([&](UpdaterGuarded& g) {
        // Chunks are increments: 1000 and then 500 bytes give 1500. The total stays empty while
        // the server announces none.
        g.status.downloaded += chunk;
        g.status.total = announced;
      });
    }
  };
  // Named before the co_await (see blocking_call.hpp).
  auto fetch = [backend = state->services().backend, release, progress, stop] {
    return backend->download(release, progress, stop);
  };
  auto answer = co_await blocking_call(state->services().blocking, std::move(fetch));
  DownloadOutcome outcome =
      answer ? std::move(*answer)
             : DownloadOutcome(FeedFailure{FeedFailureKind::other, "the download failed", {}, {}});

  if (auto* package = std::get_if<Package>(&outcome)) {
    log_fmt("updates: {} downloaded, signature verified", release.version);
    state->locked([&](UpdaterGuarded& g) { g.package_bytes = std::move(*package); });
    co_return true;
  }
  // Stays empty when the outcome is neither a package nor a FeedFailure.
  std::optional<UpdateError> error;
  if (const auto* failure = std::get_if<FeedFailure>(&outcome)) {
    error = update_error_message(*failure);
    log_fmt("updates: download refused: {}", error->message);
  }
  state->locked([&](UpdaterGuarded& g) {
    // A cancelled download is no failure: the request is simply withdrawn.
    if (error) g.status.error = error;
    g.status.phase = UpdatePhase::available;
    g.install_requested = false;
    g.task_running = false;
  });
  co_return false;
}

}  // namespace

asio::awaitable<void> run_update_download(std::shared_ptr<UpdaterState> state) {
  struct Start {
    std::optional<ReleaseRecord> release;
    bool have_package = false;
  };
  // A package put back by a failed install is still held, so a new request goes straight to
  // installing.
  Start start = state->locked([](UpdaterGuarded& g) {
    return Start{g.found_update, g.package_bytes.has_value()};
  });
  if (!start.release) {
    state->locked([](UpdaterGuarded& g) { g.task_running = false; });
    co_return;
  }
  if (!start.have_package && !co_await download_package(state, *start.release)) co_return;

  auto executor = co_await asio::this_coro::executor;
  for (;;) {
    // Armed before the question, so a settings save during it is not missed.
    auto armed = state->wake().arm(executor);
    // Testing the request and clearing task_running must share one lock. An install() call comes
    // either before it, and the loop goes on, or after it, and starts a new task; with two locks a
    // request could be recorded with no task left to serve it.
    bool requested = state->locked([](UpdaterGuarded& g) {
      if (g.install_requested) return true;
      g.task_running = false;
      g.status.phase = UpdatePhase::available;
      return false;
    });
    if (!requested) co_return;

    TaskActivity activity = co_await any_task_running(*state->services().supervisor);
    if (activity.kind == TaskActivity::Kind::idle) {
      auto install = [state] { return install_update(*state, "now"); };
      auto installed = co_await blocking_call(state->services().blocking, std::move(install));
      state->locked([&](UpdaterGuarded& g) {
        g.task_running = false;
        // An empty result means install_update did not return normally and may not have settled
        // the installation itself.
        if (!installed) state->settle_install(g);
        if (!installed.value_or(false) && g.status.phase == UpdatePhase::installing)
          g.status.phase = UpdatePhase::available;
      });
      co_return;
    }
    debug_fmt("updates: waiting ({})", task_activity_text(activity));
    state->locked([&](UpdaterGuarded& g) {
      // Two running tasks give 2; an answer that is neither idle nor busy gives -1.
      g.status.busy_tasks =
          activity.kind == TaskActivity::Kind::busy ? static_cast<int64_t>(activity.count) : -1;
      g.status.phase = UpdatePhase::waiting;
    });
    co_await armed->wait(state->services().timing.quiet_wait);
  }
}

}  // namespace vantrel
