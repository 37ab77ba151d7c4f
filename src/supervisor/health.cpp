/*
 * Probes the discovered Supervisor in an endless loop, racing each request against a timer, and
 * hands the verdict to SupervisorControl. The discovery files are read anew each round, so a
 * restarted Supervisor is picked up at its new address.
 */
#include "supervisor/health.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "supervisor/request.hpp"
#include "util/log.hpp"

namespace vantrel {

namespace net = boost::asio;
namespace http = boost::beast::http;
using namespace net::experimental::awaitable_operators;

net::awaitable<bool> supervisor_answers(net::any_io_executor executor, SupervisorConnection connection,
                                        std::chrono::milliseconds deadline) {
  net::steady_timer timer(executor, deadline);
  // Whichever finishes first cancels the other. A request that returns an error early also wins
  // the race, so a refused connection gives false without waiting out the deadline.
  auto outcome = co_await (supervisor_request(executor, std::move(connection), http::verb::get, "/health") ||
                           timer.async_wait(net::as_tuple(net::use_awaitable)));
  if (outcome.index() != 0) co_return false;
  co_return std::get<0>(outcome).has_value();
}

net::awaitable<void> supervisor_health_loop(std::shared_ptr<SupervisorControl> control,
                                            std::chrono::milliseconds interval,
                                            std::chrono::milliseconds deadline) {
  auto executor = co_await net::this_coro::executor;
  net::steady_timer timer(executor);
  // Starting at true keeps a first good answer out of the log, while a first silence is reported.
  bool was_answering = true;
  for (;;) {
    if (auto connection = read_discovery(control->home())) {
      // Copied before the connection is moved into the probe, as the verdict is filed under this
      // address.
      const std::string url = connection->base_url;
      const bool answering = co_await supervisor_answers(executor, std::move(*connection), deadline);
      control->record_health(url, answering);
      if (answering != was_answering)
        log_line(answering ? "the Supervisor answers again" : "the Supervisor does not answer");
      was_answering = answering;
    }
    // The pause starts after the probe ends, so probes never overlap; with the defaults, a silent
    // Supervisor is asked about every 3 + 2 = 5 seconds.
    timer.expires_after(interval);
    co_await timer.async_wait(net::as_tuple(net::use_awaitable));
  }
}

}  // namespace vantrel
