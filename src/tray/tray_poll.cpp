/*
 * Asks the Supervisor for its state over and over and passes changes to the view. A cycle first
 * settles the status, then asks for the paused flag if the Supervisor is up. The loop combines the
 * result with the window theme, stores it in the shared state and redraws only when that store
 * reports a visible change.
 */
#include "tray/tray_poll.hpp"

#include <algorithm>
#include <limits>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "tray/tray_replies.hpp"

namespace vantrel {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// The order sets the priority: Stop all wins over pending approvals, which are then not asked for.
// A failed or unreadable first reply does not end the check; the approvals request decides
// instead.
asio::awaitable<TrayStatus> poll_status(TrayBackend& backend, const SupervisorConnection& connection) {
  auto stop_all = co_await backend.request(connection, http::verb::get, "/killswitch");
  if (stop_all && read_stop_all_state(stop_all->body).value_or(false)) {
    co_return TrayStatus::all_stopped();
  }
  auto approvals = co_await backend.request(connection, http::verb::get, "/approvals?status=pending");
  // Its files name it but nothing came back: a stopped or wedged engine.
  if (!approvals) co_return TrayStatus::silent();
  auto pending = read_pending_approvals(approvals->body);
  // An answer that cannot be read gives plain down, unlike silent above, which stands for no
  // answer.
  if (!pending) co_return TrayStatus::down();
  if (*pending == 0) co_return TrayStatus::nothing_needed();
  // Clamps before narrowing, so a huge count cannot wrap round to a small one or to zero.
  const size_t limit = std::numeric_limits<uint32_t>::max();
  co_return TrayStatus::needs_you(static_cast<uint32_t>(std::min(*pending, limit)));
}

}  // namespace

asio::awaitable<TrayCycle> tray_poll_cycle(TrayBackend& backend) {
  // Starts as Down and not paused, which is the result when discovery finds nothing.
  TrayCycle cycle;
  if (auto connection = backend.read_discovery()) {
    cycle.status = co_await poll_status(backend, *connection);
  }
  // Read again whatever the status: the Supervisor may have gone or moved.
  auto connection = backend.read_discovery();
  if (cycle.status.kind != TrayStatusKind::Down && connection) {
    auto workers = co_await backend.request(*connection, http::verb::get, "/workers");
    if (workers) cycle.paused = read_workers_paused(workers->body).value_or(false);
  }
  co_return cycle;
}

// Takes poll by value, so the coroutine frame keeps the shared objects alive across every
// suspension.
asio::awaitable<void> tray_poll_loop(TrayPoll poll) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    const TrayCycle cycle = co_await tray_poll_cycle(*poll.backend);
    const TrayState next{cycle.status, cycle.paused, poll.actions->main_window_theme()};
    if (poll.state->replace(next)) poll.view->redraw(next);
    // Counted from the end of the cycle: a 2 s cycle with a 5 s interval starts the next one 7 s
    // after the last, so cycles do not overlap.
    timer.expires_after(poll.interval);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace vantrel
