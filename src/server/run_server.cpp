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
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cerrno>
#include <exception>

#include "server/connection.hpp"
#include "server/connection_slots.hpp"
#include "server/own_socket.hpp"
#include "util/files.hpp"
#include "util/log.hpp"
#include "server/use_tuple.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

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

// A new socket starts its life on its own loop, so that the loop's reactor
// is only ever touched from the loop's thread.
void start_connection(int fd, asio::io_context& loop, std::shared_ptr<const ServerState> state,
                      asio::any_io_executor blocking, const Limits& limits,
                      std::shared_ptr<ConnectionSlots> slots) {
  std::shared_ptr<ConnectionSlot> slot = slots->add(loop.get_executor());
  asio::post(loop, [fd, &loop, state = std::move(state), blocking = std::move(blocking), limits,
                    slots = std::move(slots), slot = std::move(slot)]() mutable {
    tcp::socket socket(loop);
    if (assign_own_socket(socket, tcp::v4(), fd)) {
      ::close(fd);
      slots->remove(slot);
      return;
    }
    asio::co_spawn(loop,
                   serve_connection(std::move(socket), std::move(state), std::move(blocking), limits,
                                    slots, slot),
                   [slots, slot](std::exception_ptr error) {
                     log_failure("a connection", error);
                     slots->remove(slot);
                   });
  });
}

// At the cap, the oldest connections without a request make room; only
// when every open one holds a request does the next accept wait.
asio::awaitable<void> wait_for_room(ConnectionSlots& slots) {
  while (slots.open() >= slots.cap()) {
    slots.set_waiting(true);
    bool asked = slots.open() >= slots.cap() && slots.evict_oldest();
    if (slots.open() >= slots.cap()) {
      // A close on another loop wakes this at once; the bound covers a
      // connection that took a request just before its close arrived.
      slots.freed().expires_after(asked ? std::chrono::milliseconds(50)
                                        : std::chrono::milliseconds(250));
      co_await slots.freed().async_wait(use_tuple);
    }
    slots.set_waiting(false);
  }
}

asio::awaitable<void> accept_loop(int listen_fd, EventLoops& loops,
                                  std::shared_ptr<const ServerState> state,
                                  asio::any_io_executor blocking, Limits limits) {
  asio::io_context& home = loops.loop(0);
  tcp::acceptor acceptor(home);
  error_code ec;
  acceptor.assign(tcp::v4(), listen_fd, ec);
  if (ec) {
    ::close(listen_fd);
    log_fmt("proxy failed to start: {}", ec.message());
    co_return;
  }
  auto slots = std::make_shared<ConnectionSlots>(limits.max_connections, home.get_executor());
  asio::steady_timer pause(home);
  for (;;) {
    auto [wait_ec] = co_await acceptor.async_wait(tcp::acceptor::wait_read, use_tuple);
    std::string failure;
    int fd = -1;
    if (wait_ec) {
      failure = wait_ec.message();
    } else {
      // Room is made only for a connection that is waiting to be accepted.
      co_await wait_for_room(*slots);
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
    start_connection(fd, loops.next(), state, blocking, limits, slots);
  }
}

}  // namespace

asio::awaitable<void> run_server(Listener listener, std::shared_ptr<const ServerState> state,
                                 asio::any_io_executor blocking, EventLoops& loops, Limits limits) {
  int fd = listener.release();
  co_await asio::co_spawn(loops.loop(0),
                          accept_loop(fd, loops, std::move(state), std::move(blocking), limits),
                          asio::use_awaitable);
}

void spawn_server(EventLoops& loops, Listener listener, std::shared_ptr<const ServerState> state,
                  asio::any_io_executor blocking, boost::urls::url_view base_url) {
  asio::co_spawn(loops.loop(0),
                 run_server(std::move(listener), std::move(state), std::move(blocking), loops),
                 [](std::exception_ptr error) { log_failure("the server", error); });
  log_fmt("serving the UI on {}", std::string_view(base_url.buffer()));
}

}  // namespace vantrel::server
