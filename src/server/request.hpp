#pragma once

// A request as handlers see it: the parsed head, a body read on demand, and
// for the reverse proxy the client connection itself.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/container/small_vector.hpp>
#include <boost/beast/http/message.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vantrel::server {

using RequestHead = boost::beast::http::request_header<>;

// The body of one request, read on demand so that early replies need not
// wait for it and the proxy can stream it.
class RequestBody {
 public:
  virtual ~RequestBody() = default;
  // Next body bytes into `into`; 0 once the body has ended.
  virtual boost::asio::awaitable<Result<size_t>> read_some(std::span<char> into) = 0;
  // The body was read to its end (or there was none).
  virtual bool complete() const = 0;
  // About how many bytes read_some can give without waiting; 0 when none
  // or unknown. Lets the proxy send arrived bytes together with the head.
  virtual size_t ready() const { return 0; }
};

// A body that is already in memory.
class BufferedBody final : public RequestBody {
 public:
  explicit BufferedBody(std::string_view bytes) : m_rest(bytes) {}
  boost::asio::awaitable<Result<size_t>> read_some(std::span<char> into) override;
  bool complete() const override { return m_rest.empty(); }
  size_t ready() const override { return m_rest.size(); }

 private:
  std::string_view m_rest;
};

// The whole body; fails once more than `limit` bytes arrived (counted as
// received, whatever the request declared) or when reading fails.
boost::asio::awaitable<Result<std::string>> read_body(RequestBody& body, size_t limit);

// A socket taken over for an upgraded connection, with the bytes the server
// had already read past the request head.
struct Upgrade {
  boost::asio::ip::tcp::socket socket;
  std::string already_read;
};

// The client connection, for handlers that stream their reply or take the
// socket over (the reverse proxy and the event-stream bridge).
class ClientWire {
 public:
  virtual ~ClientWire() = default;
  virtual boost::asio::ip::tcp::socket& socket() = 0;
  // Moves the socket out; the handler then returns a reply with wire `taken`.
  virtual Upgrade take_upgrade() = 0;
};

struct Request {
  const RequestHead& head;
  RequestBody& body;
  // The pool that runs capability calls that wait.
  boost::asio::any_io_executor blocking;
  // Null when the request did not come from a socket.
  ClientWire* wire = nullptr;
  // Set by the router once it has found the session cookie.
  bool with_session = false;
};

// Header values in the order received; names compare ignoring ASCII case.
std::optional<std::string_view> first_header(const RequestHead& head, std::string_view name);
// Most names come once or not at all: two values fit without an allocation.
using HeaderValues = boost::container::small_vector<std::string_view, 2>;
HeaderValues header_values(const RequestHead& head, std::string_view name);

// How a request's body is framed by its "transfer-encoding" values. Only
// exactly "chunked" is understood; anything else would leave the body's
// end to guesswork, so such a request is refused and its connection closed.
enum class TransferCoding {
  none,              // no transfer-encoding header
  chunked,           // exactly one coding, "chunked"
  chunked_not_last,  // "chunked" before another coding, or an empty list (400)
  unknown,           // a coding this server does not implement (501)
};
TransferCoding transfer_coding(const RequestHead& head);

// Whether a "host" value ends in a well-formed port, when it has one: digits
// only, at most 65535, after the name (after the closing bracket of an IPv6
// literal, which nothing else may follow). Whether the name is allowed is
// the guard's question.
bool host_port_is_valid(std::string_view host);

// Whether a head can be read as framed. Two hosts, or a host whose port is
// not a number, leave the guard checking a name that another part reads
// differently; two lengths, or a length given as a list, make the body's
// end a guess.
enum class HeadFraming {
  ok,
  malformed,           // 400
  unsupported_coding,  // a transfer coding other than chunked: 501
};
HeadFraming head_framing(const RequestHead& head);

// The pieces of an origin-form request target, as sent (nothing decoded):
// views into the text that was parsed, valid while it is.
struct RequestUri {
  std::string_view path;                  // request_path: without the query
  std::string_view target;                // request_target: the path, then "?" and the query if any
  std::optional<std::string_view> query;  // the text after the first "?"
};

// Only origin-form targets ("/…") free of control bytes and spaces parse; a
// fragment is dropped.
std::optional<RequestUri> parse_request_uri(std::string_view target);

}  // namespace vantrel::server
