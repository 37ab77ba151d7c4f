#include "server/upstream_connect.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vantrel::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<Result<tcp::socket>> resolve_and_connect(const UpstreamAddress& address) {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  boost::system::error_code ec;
  asio::ip::address literal = asio::ip::make_address(address.host, ec);
  if (!ec) {
    auto [connect_ec] = co_await socket.async_connect(tcp::endpoint(literal, address.port), use_tuple);
    if (connect_ec) co_return fail(connect_ec.message());
    co_return socket;
  }
  tcp::resolver resolver(executor);
  auto [resolve_ec, results] =
      co_await resolver.async_resolve(address.host, std::to_string(address.port), use_tuple);
  if (resolve_ec) co_return fail(resolve_ec.message());
  auto [connect_ec, endpoint] = co_await asio::async_connect(socket, results, use_tuple);
  if (connect_ec) co_return fail(connect_ec.message());
  co_return socket;
}

}  // namespace

asio::awaitable<Result<tcp::socket>> connect_upstream(const UpstreamAddress& address) {
  asio::steady_timer timer(co_await asio::this_coro::executor, k_upstream_connect_timeout);
  auto outcome = co_await (resolve_and_connect(address) || timer.async_wait(use_tuple));
  if (outcome.index() != 0) co_return fail("the Supervisor did not accept in time");
  Result<tcp::socket> socket = std::move(std::get<0>(outcome));
  if (!socket.ok()) co_return socket;
  boost::system::error_code ignored;
  socket->set_option(tcp::no_delay(true), ignored);
  co_return socket;
}

}  // namespace vantrel::server
