#include "server/upstream_connect.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <memory>

#include "server/own_socket.hpp"
#include "server/use_tuple.hpp"

namespace vantrel::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {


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

// A connect to a literal address, started without waiting. On loopback the
// handshake is over by the time connect() returns EINPROGRESS, and an empty
// send tells which way it went without a trip through the loop: 0 when
// connected, the refusal when refused, EAGAIN only while the SYN waits
// (a full backlog), when the caller waits for it.
struct Started {
  int fd = -1;    // -1: no socket could be made
  int error = 0;  // why not, or why the connect failed; 0 for connected
  bool pending = false;
};

Started start_connect(const tcp::endpoint& endpoint, bool no_delay, bool settle) {
  Started started;
  const int family = endpoint.protocol().family();
  started.fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (started.fd < 0) {
    started.error = errno;
    return started;
  }
  int one = 1;
  if (no_delay) (void)::setsockopt(started.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(started.fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) == 0)
    return started;
  if (errno != EINPROGRESS) {
    started.error = errno;
    return started;
  }
  if (!settle) {
    started.pending = true;
    return started;
  }
  if (::send(started.fd, nullptr, 0, MSG_NOSIGNAL) == 0) return started;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS) {
    started.pending = true;
  } else {
    started.error = errno;
  }
  return started;
}

boost::system::error_code system_error_code(int err) {
  return {err, boost::asio::error::get_system_category()};
}

}  // namespace

// The SYN waits for room in the Supervisor's backlog: wait for the outcome,
// within the deadline.
asio::awaitable<Status> settle_connect(tcp::socket& socket) {
  auto deadline = std::make_shared<Deadline>(Deadline{asio::steady_timer(socket.get_executor())});
  start_deadline(deadline, [&socket] {
    boost::system::error_code ignored;
    socket.cancel(ignored);
  });
  auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, use_tuple);
  deadline->settled = true;
  deadline->timer.cancel();
  if (deadline->passed) co_return fail("the Supervisor did not accept in time");
  if (!ec) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) ec = system_error_code(err);
  }
  if (ec) co_return fail(ec.message());
  co_return Status{};
}

Result<tcp::socket> start_upstream_connect(const asio::any_io_executor& executor,
                                           const tcp::endpoint& endpoint, bool no_delay) {
  Started started = start_connect(endpoint, no_delay, false);
  if (started.fd < 0) return fail(system_error_code(started.error).message());
  if (started.error != 0) {
    ::close(started.fd);
    return fail(system_error_code(started.error).message());
  }
  tcp::socket socket(executor);
  boost::system::error_code ec = assign_own_socket(socket, endpoint.protocol(), started.fd);
  if (ec) {
    ::close(started.fd);
    return fail(ec.message());
  }
  return socket;
}

asio::awaitable<Result<tcp::socket>> connect_upstream(const UpstreamAddress& address, bool no_delay,
                                                      bool settle) {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  boost::system::error_code ec;
  asio::ip::address literal = asio::ip::make_address(address.host, ec);
  if (!ec) {
    const tcp::endpoint endpoint(literal, address.port);
    Started started = start_connect(endpoint, no_delay, settle);
    if (started.fd < 0) co_return fail(system_error_code(started.error).message());
    if (started.error != 0) {
      ::close(started.fd);
      co_return fail(system_error_code(started.error).message());
    }
    ec = assign_own_socket(socket, endpoint.protocol(), started.fd);
    if (ec) {
      ::close(started.fd);
      co_return fail(ec.message());
    }
    if (!started.pending || !settle) co_return socket;
    Status settled = co_await settle_connect(socket);
    if (!settled.ok()) co_return fail(settled.error());
    co_return socket;
  }
  auto deadline = std::make_shared<Deadline>(Deadline{asio::steady_timer(executor)});
  {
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
  if (no_delay) socket.set_option(tcp::no_delay(true), ignored);
  co_return socket;
}

}  // namespace vantrel::server
