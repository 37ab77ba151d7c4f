/*
 * Performs one HTTP/1.1 exchange with the Supervisor as a coroutine. supervisor_request checks its
 * input before touching the network, connects to a literal address directly or goes through
 * resolve for a name, then writes the request and reads the head and the body, with a deadline on
 * each stage. Network errors arrive as values through use_tuple, and a failed stage ends the
 * coroutine with an empty optional. The overload without an executor fetches the caller's own and
 * forwards to the other.
 */
#include "supervisor/request.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <fmt/format.h>

namespace vantrel {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace net::experimental::awaitable_operators;

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

// A header value is sent only when it holds no control byte other than tab.
bool valid_header_value(std::string_view value) {
  // Read as unsigned char, bytes from 0x80 up lie above the control range and pass. A CR or LF has
  // to fail, since it would end the header line early.
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// A request target of visible ASCII, beginning with "/".
bool valid_target_path(std::string_view path) {
  if (!path.starts_with('/')) return false;
  for (unsigned char c : path)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

// [::1] becomes ::1, since make_address takes an IPv6 address without brackets; the Host header
// keeps them.
std::string connect_host(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

// Resolution, bounded by the connect deadline (the resolver ignores the
// stream's own expiry).
net::awaitable<std::optional<tcp::resolver::results_type>> resolve(
    net::any_io_executor executor, const std::string& host, uint16_t port,
    Clock::time_point deadline) {
  tcp::resolver resolver(executor);
  net::steady_timer timer(executor, deadline);
  // Whichever finishes first decides. With use_tuple a failed lookup does not throw and so counts
  // as finished too, which gives the failure at once instead of waiting for the timer.
  auto outcome = co_await (resolver.async_resolve(host, std::to_string(port), use_tuple) ||
                           timer.async_wait(use_tuple));
  if (outcome.index() != 0) co_return std::nullopt;
  auto [ec, results] = std::get<0>(std::move(outcome));
  if (ec || results.empty()) co_return std::nullopt;
  co_return results;
}

}  // namespace

net::awaitable<std::optional<SupervisorReply>> supervisor_request(
    net::any_io_executor executor, SupervisorConnection connection, http::verb method,
    std::string path) {
  if (connection.port == 0 || connection.host.empty()) co_return std::nullopt;
  const std::string host_value = fmt::format("{}:{}", connection.host, connection.port);
  const std::string authorization = "Bearer " + connection.token;
  if (!valid_target_path(path) || !valid_header_value(authorization) ||
      !valid_header_value(host_value))
    co_return std::nullopt;

  // One point in time covers lookup and connect together: a lookup of 3 s leaves 2 s of the 5 for
  // connecting.
  const auto connect_deadline = Clock::now() + k_request_connect_timeout;
  beast::tcp_stream stream(executor);
  const std::string host = connect_host(connection.host);
  boost::system::error_code ec;
  auto address = net::ip::make_address(host, ec);
  stream.expires_at(connect_deadline);
  // ec is clear when host parsed as a literal address, which needs no lookup.
  if (!ec) {
    auto [connect_ec] = co_await stream.async_connect(tcp::endpoint(address, connection.port), use_tuple);
    if (connect_ec) co_return std::nullopt;
  } else {
    auto results = co_await resolve(executor, host, connection.port, connect_deadline);
    if (!results) co_return std::nullopt;
    stream.expires_at(connect_deadline);
    auto [connect_ec, endpoint] = co_await stream.async_connect(*results, use_tuple);
    if (connect_ec) co_return std::nullopt;
  }

  http::request<http::empty_body> request{method, "/api/v1" + path, 11};
  request.set(http::field::host, host_value);
  request.set(http::field::authorization, authorization);
  // With an empty body Beast adds Content-Length: 0 for POST and PUT and none for GET.
  request.prepare_payload();

  // Set once for both steps, so writing the request and waiting for the head share these 5 s.
  stream.expires_after(k_request_head_timeout);
  auto [write_ec, written] = co_await http::async_write(stream, request, use_tuple);
  if (write_ec) co_return std::nullopt;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // A longer body is a read error, which gives nothing rather than a shortened reply.
  parser.body_limit(k_request_body_limit);
  auto [head_ec, head_bytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
  if (head_ec) co_return std::nullopt;

  // A reply without a body is complete with its head, and there is nothing left to read.
  if (!parser.is_done()) {
    stream.expires_after(k_request_body_timeout);
    auto [body_ec, body_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (body_ec) co_return std::nullopt;
  }

  SupervisorReply reply;
  reply.status = static_cast<uint16_t>(parser.get().result_int());
  reply.body = std::move(parser.get().body());
  // The reply is already taken out, so the outcome of the shutdown left in ec is not looked at.
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  co_return reply;
}

net::awaitable<std::optional<SupervisorReply>> supervisor_request(SupervisorConnection connection,
                                                                  http::verb method,
                                                                  std::string path) {
  auto executor = co_await net::this_coro::executor;
  co_return co_await supervisor_request(std::move(executor), std::move(connection), method,
                                        std::move(path));
}

}  // namespace vantrel
