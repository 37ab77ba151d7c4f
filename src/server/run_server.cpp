#include "server/run_server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cerrno>
#include <exception>

#include "server/connection.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Open connections, counted on the accept loop's strand so that a freed slot
// can never be missed between the check and the wait.
struct Slots {
  explicit Slots(asio::any_io_executor strand) : freed(std::move(strand)) {}
  size_t open = 0;
  asio::steady_timer freed;
};

bool retry_at_once(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED;
}

void log_failure(std::string_view what, std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    log_fmt("{} ended by an exception: {}", what, e.what());
  } catch (...) {
    log_fmt("{} ended by an exception", what);
  }
}

asio::awaitable<void> accept_loop(int listen_fd, asio::any_io_executor io,
                                  std::shared_ptr<const ServerState> state,
                                  asio::any_io_executor blocking, Limits limits) {
  asio::any_io_executor strand = co_await asio::this_coro::executor;
  tcp::acceptor acceptor(strand);
  error_code ec;
  acceptor.assign(tcp::v4(), listen_fd, ec);
  if (ec) {
    ::close(listen_fd);
    log_fmt("proxy failed to start: {}", ec.message());
    co_return;
  }
  auto slots = std::make_shared<Slots>(strand);
  asio::steady_timer pause(strand);
  for (;;) {
    while (slots->open >= limits.max_connections) {
      slots->freed.expires_at(asio::steady_timer::time_point::max());
      co_await slots->freed.async_wait(use_tuple);
    }
    auto [wait_ec] = co_await acceptor.async_wait(tcp::acceptor::wait_read, use_tuple);
    std::string failure;
    int fd = -1;
    if (wait_ec) {
      failure = wait_ec.message();
    } else {
      // accept4 makes the socket close-on-exec atomically, so a child
      // spawned on another thread can never inherit it.
      fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        int err = errno;
        if (retry_at_once(err)) continue;
        failure = errno_text(err);
      }
    }
    if (fd < 0) {
      log_fmt("accept failed: {}", failure);
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    auto connection_strand = asio::make_strand(io);
    tcp::socket socket(connection_strand);
    error_code assign_ec;
    socket.assign(tcp::v4(), fd, assign_ec);
    if (assign_ec) {
      ::close(fd);
      continue;
    }
    ++slots->open;
    asio::co_spawn(connection_strand,
                   serve_connection(std::move(socket), state, blocking, limits),
                   [slots](std::exception_ptr error) {
                     log_failure("a connection", error);
                     asio::post(slots->freed.get_executor(), [slots] {
                       --slots->open;
                       slots->freed.cancel();
                     });
                   });
  }
}

}  // namespace

asio::awaitable<void> run_server(Listener listener, std::shared_ptr<const ServerState> state,
                                 asio::any_io_executor blocking, Limits limits) {
  asio::any_io_executor io = co_await asio::this_coro::executor;
  int fd = listener.release();
  co_await asio::co_spawn(asio::make_strand(io),
                          accept_loop(fd, io, std::move(state), std::move(blocking), limits),
                          asio::use_awaitable);
}

void spawn_server(asio::any_io_executor io, Listener listener,
                  std::shared_ptr<const ServerState> state, asio::any_io_executor blocking,
                  boost::urls::url_view base_url) {
  asio::co_spawn(io, run_server(std::move(listener), std::move(state), std::move(blocking)),
                 [](std::exception_ptr error) { log_failure("the server", error); });
  log_fmt("serving the UI on {}", std::string_view(base_url.buffer()));
}

}  // namespace vantrel::server
