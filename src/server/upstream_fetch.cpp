/*
 * Fetches one file over a fresh connection in a straight run of steps: address, connect, write the
 * request, read the head, read the body. The first step that fails ends the run with the status to
 * answer with and no bytes. Connecting has its own timeout; after it, one deadline object cancels
 * the socket's pending operations, armed once for the head and again for the body.
 */
#include "server/upstream_fetch.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <fmt/format.h>

#include "server/upstream_connect.hpp"
#include "server/upstream_headers.hpp"
#include "server/use_tuple.hpp"

namespace vantrel::server {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Cancels the socket's operations once the deadline passes: a stopped Supervisor
// accepts the connection and then never answers.
class SocketDeadline {
 public:
  explicit SocketDeadline(tcp::socket& socket) : m_socket(socket), m_timer(socket.get_executor()) {}

  // Each call replaces the deadline before it. Moving the expiry cancels the pending wait, but a
  // wait that had already ended may have its handler queued without an error; the generation it
  // carries, say 1 when the count is now 2, makes that one do nothing.
  void arm(std::chrono::milliseconds after) {
    m_timer.expires_after(after);
    m_timer.async_wait([this, armed = ++m_generation](boost::system::error_code ec) {
      if (ec || armed != m_generation) return;
      m_expired = true;
      boost::system::error_code ignored;
      m_socket.cancel(ignored);
    });
  }
  bool expired() const { return m_expired; }

 private:
  tcp::socket& m_socket;
  asio::steady_timer m_timer;
  unsigned m_generation = 0;
  bool m_expired = false;
};

}  // namespace

asio::awaitable<Fetched> fetch_from_supervisor(const SupervisorConnection& connection,
                                               std::string_view target, size_t limit,
                                               FetchDeadlines deadlines) {
  std::optional<UpstreamAddress> address = upstream_address(connection);
  if (!address) co_return Fetched{503, {}};
  Result<tcp::socket> socket = co_await connect_upstream(*address);
  if (!socket.ok()) co_return Fetched{503, {}};

  http::request<http::empty_body> request{http::verb::get, target, 11};
  if (is_valid_header_value(address->authority)) request.set(http::field::host, address->authority);
  const std::string bearer = fmt::format("Bearer {}", connection.token);
  if (is_valid_header_value(bearer)) request.set(http::field::authorization, bearer);
  SocketDeadline deadline(*socket);
  deadline.arm(deadlines.head);
  auto [write_ec, written] = co_await http::async_write(*socket, request, use_tuple);
  // A cancelled operation and a broken connection both end in an error code; expired() is what
  // tells 504 from 502.
  if (write_ec) co_return Fetched{deadline.expired() ? 504u : 502u, {}};

  boost::beast::flat_buffer buffer;
  buffer.reserve(64 * 1024);  // reads are sized by the free room, else 512 bytes
  http::response_parser<http::string_body> parser;
  parser.body_limit(limit);
  auto [head_ec, head_bytes] = co_await http::async_read_header(*socket, buffer, parser, use_tuple);
  // A declared length over the limit is refused before any body is read.
  if (head_ec == http::error::body_limit) co_return Fetched{413, {}};
  if (head_ec) co_return Fetched{deadline.expired() ? 504u : 502u, {}};
  const unsigned status = parser.get().result_int();
  if (status < 200 || status > 299) co_return Fetched{status, {}};
  // The body gets its full time from here, whatever the head used up.
  deadline.arm(deadlines.body);
  auto [body_ec, body_bytes] = co_await http::async_read(*socket, buffer, parser, use_tuple);
  // A body that outgrows the limit without having declared its length and a connection cut midway
  // both end here as 413, and no partial bytes are returned.
  if (body_ec) co_return Fetched{deadline.expired() ? 504u : 413u, {}};
  boost::system::error_code ignored;
  socket->shutdown(tcp::socket::shutdown_both, ignored);
  co_return Fetched{0, std::move(parser.get().body())};
}

}  // namespace vantrel::server
