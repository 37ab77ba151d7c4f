/*
 * Runs the update checks, from the timer to the recorded result. The loop calls check_now, which
 * claims `task_running` under the lock and spawns run_update_check. That task fills in the
 * endpoints, asks the backend on the blocking pool and passes the outcome to record_answer, which
 * stores it and releases the claim. A bad endpoint ends the task earlier and releases the claim
 * itself.
 */
#include "updater/update_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "updater/blocking_call.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

namespace asio = boost::asio;

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// checkHours may be anything up to 2^32-1; keep the wait representable.
UpdaterTiming::Duration interval(uint32_t check_hours, UpdaterTiming::Duration hour) {
  uint64_t hours = std::max<uint32_t>(check_hours, 1);
  auto unit = std::max<UpdaterTiming::Duration::rep>(hour.count(), 1);
  // A quarter of the range leaves headroom for adding the wait to a clock's current time. If the
  // ticks are nanoseconds, an hour is 3.6e12 of them and the limit 640511 hours, about 73 years;
  // 2^32-1 hours would overflow.
  auto limit = static_cast<uint64_t>(std::numeric_limits<UpdaterTiming::Duration::rep>::max() / 4 / unit);
  return UpdaterTiming::Duration(static_cast<UpdaterTiming::Duration::rep>(std::min(hours, limit)) * unit);
}

void record_answer(UpdaterState& state, const CheckOutcome& outcome) {
  const uint64_t now = epoch_ms(state.services().timing.clock());
  std::optional<UpdateError> failure;
  if (const auto* release = std::get_if<ReleaseRecord>(&outcome)) {
    const std::string& running =
        release->current_version.empty() ? state.services().running_version : release->current_version;
    log_fmt("updates: {} is available (this is {})", release->version, running);
  } else if (const auto* error = std::get_if<FeedFailure>(&outcome)) {
    failure = update_error_message(*error);
    log_fmt("updates: check failed: {}", failure->message);
  } else {
    debug_log("updates: up to date");
  }

  // The result and the release of `task_running` are stored in one locked step, so no reader sees
  // a finished task with the phase still at checking. Clock, message and logging are dealt with
  // before the lock.
  state.locked([&](UpdaterGuarded& g) {
    g.task_running = false;
    g.status.last_checked = now;
    g.status.error.reset();
    if (const auto* release = std::get_if<ReleaseRecord>(&outcome)) {
      // A package verified for this same version survives the check.
      if (!g.found_update || g.found_update->version != release->version) g.package_bytes.reset();
      g.status.update = UpdateInfo{release->version, release->notes.value_or(""), release->published_at};
      // Overwritten only after the comparison above, which needs the previously found version.
      g.found_update = *release;
      g.status.phase = UpdatePhase::available;
    } else if (failure) {
      g.status.error = failure;
      // A platform failure shows as up to date, though its error stays in the status.
      if (failure->kind == UpdateErrorKind::platform) {
        g.status.phase = UpdatePhase::up_to_date;
      } else {
        // A failed check does not withdraw an earlier offer: the found release and its package
        // stay, and the phase returns to available.
        g.status.phase = g.found_update ? UpdatePhase::available : UpdatePhase::idle;
      }
    } else {
      g.found_update.reset();
      g.package_bytes.reset();
      g.status.update.reset();
      g.status.phase = UpdatePhase::up_to_date;
    }
  });
}

}  // namespace

Result<std::string> channel_endpoint(std::string_view endpoint_template, UpdateChannel channel) {
  std::string text = replace_all(std::string(endpoint_template), "{{channel}}", channel_text(channel));
  text = replace_all(std::move(text), "%7B%7Bchannel%7D%7D", channel_text(channel));
  // Parsed only after the channel is filled in, because raw braces are not valid in a URI.
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return fail(fmt::format("bad update endpoint {}: {}", text, parsed.error().message()));
  boost::urls::url url(*parsed);
  // Lower-cases the scheme alone, so "HTTPS" passes the comparison while the rest of an accepted
  // URL keeps its spelling. The full normalization below serves only the error message.
  url.normalize_scheme();
  if (url.scheme() != "https") {
    url.normalize();
    return fail(fmt::format("update endpoint {} is not https", std::string_view(url.buffer())));
  }
  return std::string(url.buffer());
}

void spawn_update_task(const std::shared_ptr<UpdaterState>& state, asio::awaitable<void> task,
                       std::string_view name) {
  // The handler owns a copy of the name, since the view's text may be gone by the time the task
  // ends.
  asio::co_spawn(state->services().runtime, std::move(task),
                 [label = std::string(name)](std::exception_ptr error) {
                   if (!error) return;
                   try {
                     std::rethrow_exception(error);
                   } catch (const std::exception& e) {
                     log_fmt("updates: {} ended abnormally: {}", label, e.what());
                   } catch (...) {
                     log_fmt("updates: {} ended abnormally", label);
                   }
                 });
}

UpdateStatus check_now(const std::shared_ptr<UpdaterState>& state) {
  // Testing and claiming happen under one lock, so of two simultaneous callers only one starts a
  // check; the other finds `task_running` set.
  bool start = state->locked([](UpdaterGuarded& g) {
    if (g.task_running || g.status.phase == UpdatePhase::waiting ||
        g.status.phase == UpdatePhase::installed)
      return false;
    g.task_running = true;
    g.status.error.reset();
    g.status.phase = UpdatePhase::checking;
    return true;
  });
  if (start) spawn_update_task(state, run_update_check(state), "update check");
  return snapshot_update_status(*state);
}

// The state is taken by value: the coroutine's frame then keeps it alive across suspensions.
asio::awaitable<void> run_update_check(std::shared_ptr<UpdaterState> state) {
  UpdateSettings settings = load_update_settings(state->home());
  std::vector<std::string> urls;
  for (const auto& endpoint : state->endpoints()) {
    auto url = channel_endpoint(endpoint, settings.channel);
    if (!url) {
      // One unusable endpoint ends the check before the feed is asked, even if others are good;
      // `last_checked` therefore stays as it was.
      state->locked([&](UpdaterGuarded& g) {
        g.task_running = false;
        g.status.error = UpdateError{UpdateErrorKind::other, url.error()};
        g.status.phase = UpdatePhase::idle;
      });
      co_return;
    }
    urls.push_back(std::move(*url));
  }

  // Named before the co_await: g++ 12 destroys lambda temporaries of a
  // co_await full-expression twice.
  auto ask = [backend = state->services().backend, urls = std::move(urls)] { return backend->check(urls); };
  auto answer = co_await blocking_call(state->services().blocking, std::move(ask));
  // A call that gave no answer becomes an ordinary failure, so that record_answer still runs and
  // releases `task_running`.
  CheckOutcome outcome = answer ? std::move(*answer)
                                : CheckOutcome(FeedFailure{FeedFailureKind::other, "the update check failed", {}, {}});
  record_answer(*state, outcome);
}

asio::awaitable<void> update_check_loop(std::shared_ptr<UpdaterState> state) {
  const UpdaterTiming& timing = state->services().timing;
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer start(executor, timing.start_delay);
  co_await start.async_wait(asio::use_awaitable);
  for (;;) {
    // Armed before the settings are read, so a save in between is not missed.
    auto armed = state->wake().arm(executor);
    // Read anew each round, so changed settings apply without a restart. With checks off the loop
    // still waits, and a later wake can find them switched on.
    UpdateSettings settings = load_update_settings(state->home());
    if (settings.check) (void)check_now(state);
    co_await armed->wait(interval(settings.check_hours, timing.hour));
  }
}

}  // namespace vantrel
