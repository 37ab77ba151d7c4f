#include "server/bridge.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// One direction. A failure throws, so that `&&` stops the other direction;
// an end of reading half-closes and waits for the other direction.
asio::awaitable<void> copy(tcp::socket& from, tcp::socket& to, const std::string& first) {
  if (!first.empty()) co_await asio::async_write(to, asio::buffer(first), asio::use_awaitable);
  std::array<char, 8192> buffer;
  for (;;) {
    auto [read_ec, n] = co_await from.async_read_some(asio::buffer(buffer), use_tuple);
    if (read_ec == asio::error::eof) {
      boost::system::error_code ignored;
      to.shutdown(tcp::socket::shutdown_send, ignored);
      co_return;
    }
    if (read_ec) throw boost::system::system_error(read_ec);
    co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::use_awaitable);
  }
}

}  // namespace

// The ticket lives in the coroutine frame: the place is given back when
// the bridge ends.
asio::awaitable<void> bridge_upgraded(Upgrade client, Upgrade supervisor,
                                      [[maybe_unused]] BridgeTicket ticket) {
  try {
    co_await (copy(client.socket, supervisor.socket, client.already_read) &&
              copy(supervisor.socket, client.socket, supervisor.already_read));
  } catch (const boost::system::system_error&) {
    // Either side failed; both are closed below.
  }
  boost::system::error_code ignored;
  client.socket.close(ignored);
  supervisor.socket.close(ignored);
}

}  // namespace vantrel::server
