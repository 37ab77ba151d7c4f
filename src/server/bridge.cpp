#include "server/bridge.hpp"

#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <memory>
#include <string_view>

#include "server/use_tuple.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace asio::experimental::awaitable_operators;

constexpr size_t k_buffer = 64 * 1024;

[[noreturn]] void throw_errno(int err) {
  throw boost::system::system_error(error_code(err, asio::error::get_system_category()));
}

// Writes go straight to the socket (both are non-blocking), and the loop is
// asked only to wait when it is full: a write that asio completes at once
// would cost the loop a round of its own for every frame. Reads stay with
// the loop, which performs them as it wakes, so a frame costs one wake-up,
// one read and one write.
asio::awaitable<void> send_all(tcp::socket& to, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(to.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw_errno(errno);
    auto [ec] = co_await to.async_wait(tcp::socket::wait_write, use_tuple);
    if (ec) throw boost::system::system_error(ec);
  }
}

// One direction. A failure throws, so that `&&` stops the other direction;
// an end of reading half-closes and waits for the other direction.
asio::awaitable<void> copy(tcp::socket& from, tcp::socket& to, const std::string& first) {
  if (!first.empty()) co_await send_all(to, first);
  auto buffer = std::make_unique_for_overwrite<char[]>(k_buffer);
  for (;;) {
    auto [ec, n] = co_await from.async_read_some(asio::buffer(buffer.get(), k_buffer), use_tuple);
    if (ec == asio::error::eof) {
      error_code ignored;
      to.shutdown(tcp::socket::shutdown_send, ignored);
      co_return;
    }
    if (ec) throw boost::system::system_error(ec);
    co_await send_all(to, std::string_view(buffer.get(), n));
  }
}

}  // namespace

// The ticket lives in the coroutine frame: the place is given back when
// the bridge ends.
asio::awaitable<void> bridge_upgraded(Upgrade client, Upgrade supervisor,
                                      [[maybe_unused]] BridgeTicket ticket) {
  try {
    // Both made non-blocking here, whichever path made them.
    client.socket.non_blocking(true);
    supervisor.socket.non_blocking(true);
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
