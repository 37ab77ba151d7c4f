#include "server/upstream_spare.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <string>

#include "server/upstream_connect.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = asio::steady_timer::clock_type;

// The loop's spare. Only its own loop touches it; the service lives as long
// as the loop, and handlers it left behind are destroyed, not run, when the
// loop goes.
class Spares final : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  explicit Spares(asio::execution_context& context) : service(context) {}

  std::optional<Spare> take(const UpstreamAddress& address, uint64_t reading) {
    std::optional<Spare> out;
    if (m_socket && m_reading == reading && m_port == address.port && m_host == address.host &&
        !m_readable->done() && Clock::now() - m_opened < k_spare_life) {
      out.emplace(Spare{std::move(*m_socket), std::move(m_readable)});
      m_socket.reset();
    }
    drop();
    if (m_host != address.host || m_port != address.port) {
      boost::system::error_code ec;
      m_address = asio::ip::make_address(address.host, ec);
      if (ec) {  // a name: resolved per request, no spare
        m_wanted = false;
        return out;
      }
      m_host = address.host;
      m_port = address.port;
    }
    m_reading = reading;
    m_wanted = true;
    return out;
  }

  void open(const asio::any_io_executor& loop) {
    if (!m_wanted || m_socket) return;
    Result<tcp::socket> opened = start_upstream_connect(loop, tcp::endpoint(m_address, m_port), false);
    if (!opened.ok()) return;  // the next request connects itself and tells the page
    m_socket.emplace(std::move(*opened));
    m_opened = Clock::now();
    auto readable = std::make_shared<FirstReadable>();
    m_readable = readable;
    m_socket->async_wait(tcp::socket::wait_read, [this, readable](boost::system::error_code ec) {
      if (m_readable == readable) drop();  // still spare: the Supervisor ended it
      readable->fired(ec);
    });
    if (!m_timer) m_timer.emplace(loop);
    if (!m_timing) expire_at(m_opened + k_spare_life);
  }

 private:
  void shutdown() override {
    m_timer.reset();
    drop();
  }

  void drop() {
    m_readable.reset();
    if (!m_socket) return;
    boost::system::error_code ignored;
    m_socket->close(ignored);
    m_socket.reset();
  }

  // One wait per spare's life at most: a spare taken before its end leaves
  // the timer to find the next one, and waits on for that one's end.
  void expire_at(Clock::time_point when) {
    m_timing = true;
    m_timer->expires_at(when);
    m_timer->async_wait([this](boost::system::error_code ec) {
      m_timing = false;
      if (ec || !m_socket) return;
      if (Clock::now() - m_opened >= k_spare_life) {
        drop();
        return;
      }
      expire_at(m_opened + k_spare_life);
    });
  }

  std::optional<tcp::socket> m_socket;
  std::shared_ptr<FirstReadable> m_readable;
  Clock::time_point m_opened{};
  std::string m_host;
  uint16_t m_port = 0;
  asio::ip::address m_address;
  uint64_t m_reading = 0;
  bool m_wanted = false;  // the last take was for an address a spare can be opened to
  std::optional<asio::steady_timer> m_timer;
  bool m_timing = false;
};

asio::execution_context::id Spares::id;

}  // namespace

void FirstReadable::fired(boost::system::error_code ec) {
  m_done = true;
  m_ec = ec;
  if (!m_waiter) return;
  auto waiter = std::move(*m_waiter);
  m_waiter.reset();
  std::move(waiter)(ec);
}

asio::awaitable<boost::system::error_code> FirstReadable::wait() {
  if (m_done) co_return m_ec;
  auto token = asio::as_tuple(asio::use_awaitable);
  auto [ec] = co_await asio::async_initiate<decltype(token), Signature>(
      [this](auto handler) { m_waiter.emplace(std::move(handler)); }, token);
  co_return ec;
}

std::optional<Spare> take_spare(const asio::any_io_executor& loop, const UpstreamAddress& address,
                                uint64_t reading) {
  asio::execution_context& context = asio::query(loop, asio::execution::context);
  return asio::use_service<Spares>(context).take(address, reading);
}

void open_spare(const asio::any_io_executor& loop) {
  asio::execution_context& context = asio::query(loop, asio::execution::context);
  asio::use_service<Spares>(context).open(loop);
}

}  // namespace vantrel::server
