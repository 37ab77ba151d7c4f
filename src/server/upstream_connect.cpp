#include "server/upstream_connect.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

namespace vantrel::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// A plain deadline: when it passes it cancels what the connect waits for,
// and the connect then fails with operation_aborted. Both run on the
// awaiting coroutine's loop, so no race between them needs settling.
struct Deadline {
  asio::steady_timer timer;
  bool passed = false;
  bool settled = false;  // the connect is over; what it waited on may be gone
};

template <class Cancel>
void start_deadline(const std::shared_ptr<Deadline>& deadline, Cancel cancel) {
  deadline->timer.expires_after(k_upstream_connect_timeout);
  deadline->timer.async_wait([deadline, cancel](boost::system::error_code ec) mutable {
    if (ec || deadline->settled) return;
    deadline->passed = true;
    cancel();
  });
}

}  // namespace

asio::awaitable<Result<tcp::socket>> connect_upstream(const UpstreamAddress& address) {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  auto deadline = std::make_shared<Deadline>(Deadline{asio::steady_timer(executor)});
  boost::system::error_code ec;
  asio::ip::address literal = asio::ip::make_address(address.host, ec);
  if (!ec) {
    start_deadline(deadline, [&socket] {
      boost::system::error_code ignored;
      socket.cancel(ignored);
    });
    std::tie(ec) = co_await socket.async_connect(tcp::endpoint(literal, address.port), use_tuple);
  } else {
    tcp::resolver resolver(executor);
    start_deadline(deadline, [&socket, &resolver] {
      resolver.cancel();
      boost::system::error_code ignored;
      socket.cancel(ignored);
    });
    auto [resolve_ec, results] =
        co_await resolver.async_resolve(address.host, std::to_string(address.port), use_tuple);
    ec = resolve_ec;
    if (!ec && !deadline->passed)
      std::tie(ec, std::ignore) = co_await asio::async_connect(socket, results, use_tuple);
  }
  deadline->settled = true;
  deadline->timer.cancel();
  if (deadline->passed) co_return fail("the Supervisor did not accept in time");
  if (ec) co_return fail(ec.message());
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  co_return socket;
}

}  // namespace vantrel::server
