#include "server/connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <span>
#include <string>

#include "context/asset_table.hpp"
#include "server/router.hpp"
#include "server/use_tuple.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

using Parser = http::request_parser<http::buffer_body>;

// The socket and its deadline. A passed deadline cancels what is pending
// rather than closing the socket, so a last reply (408) can still go out.
// Moving a deadline is only a store: the timer wakes at most every `period`
// (the shortest limit) and re-checks, so requests cost no timer operations.
// While a head is awaited it also wakes at the loaded head limit, which
// applies only when the server is loaded at that moment.
struct Wire {
  using Clock = asio::steady_timer::clock_type;
  Wire(tcp::socket s, const Limits& limits, std::shared_ptr<const ConnectionSlots> all)
      : socket(std::move(s)),
        timer(socket.get_executor()),
        period(std::min({limits.head_timeout, limits.idle_timeout, limits.write_timeout,
                         limits.loaded_head_timeout})),
        loaded_head(limits.loaded_head_timeout),
        slots(std::move(all)) {}
  tcp::socket socket;
  asio::steady_timer timer;
  std::chrono::milliseconds period;
  std::chrono::milliseconds loaded_head;
  std::shared_ptr<const ConnectionSlots> slots;
  Clock::time_point deadline = Clock::time_point::max();
  Clock::time_point head_since = Clock::time_point::max();  // max: no head awaited
  bool waiting = false;  // a timer wait is pending
  bool expired = false;

  Clock::time_point loaded_deadline() const {
    return head_since == Clock::time_point::max() ? head_since : head_since + loaded_head;
  }
};

// The earliest moment a limit may pass. A loaded limit already passed is
// re-checked every period, not at once.
Wire::Clock::time_point next_due(const Wire& wire, Wire::Clock::time_point now) {
  Wire::Clock::time_point loaded = wire.loaded_deadline();
  if (loaded <= now) loaded = Wire::Clock::time_point::max();
  return std::min(wire.deadline, loaded);
}

void wait_for_deadline(const std::shared_ptr<Wire>& wire) {
  wire->waiting = true;
  const Wire::Clock::time_point now = Wire::Clock::now();
  wire->timer.expires_at(std::min(next_due(*wire, now), now + wire->period));
  wire->timer.async_wait([weak = std::weak_ptr<Wire>(wire)](error_code ec) {
    std::shared_ptr<Wire> w = weak.lock();
    if (!w || ec == asio::error::operation_aborted) return;
    w->waiting = false;
    if (w->deadline == Wire::Clock::time_point::max()) return;  // disarmed
    Wire::Clock::time_point due = w->deadline;
    if (w->slots->loaded()) due = std::min(due, w->loaded_deadline());
    if (Wire::Clock::now() >= due) {
      w->expired = true;
      w->deadline = Wire::Clock::time_point::max();
      error_code ignored;
      w->socket.cancel(ignored);
      return;
    }
    wait_for_deadline(w);
  });
}

void arm(const std::shared_ptr<Wire>& wire, std::chrono::milliseconds after) {
  wire->expired = false;
  const Wire::Clock::time_point now = Wire::Clock::now();
  wire->deadline = now + after;
  if (wire->waiting && wire->timer.expiry() <= next_due(*wire, now)) return;
  wait_for_deadline(wire);  // replaces a wait that would wake too late
}

void disarm(Wire& wire) { wire.deadline = Wire::Clock::time_point::max(); }

// Bodies stream without a deadline: the proxy forwards uploads of any
// duration, and every reader caps the bytes it takes.
class SocketBody final : public RequestBody {
 public:
  SocketBody(Wire& wire, beast::flat_buffer& buffer, Parser& parser)
      : m_wire(wire), m_buffer(buffer), m_parser(parser) {}

  asio::awaitable<Result<size_t>> read_some(std::span<char> into) override {
    if (m_parser.is_done() || into.empty()) co_return size_t{0};
    if (!m_continued) {
      m_continued = true;
      std::optional<std::string_view> expect = first_header(m_parser.get(), "expect");
      if (m_parser.get().version() == 11 && expect && beast::iequals(*expect, "100-continue")) {
        static constexpr std::string_view k_continue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto [ec, n] = co_await asio::async_write(m_wire.socket, asio::buffer(k_continue), use_tuple);
        if (ec) co_return fail(ec.message());
      }
    }
    while (!m_parser.is_done()) {
      http::buffer_body::value_type& body = m_parser.get().body();
      body.data = into.data();
      body.size = into.size();
      auto [ec, n] = co_await http::async_read_some(m_wire.socket, m_buffer, m_parser, use_tuple);
      size_t got = into.size() - body.size;
      body.data = nullptr;
      if (ec && ec != http::error::need_buffer) co_return fail(ec.message());
      if (got > 0) co_return got;
    }
    co_return size_t{0};
  }

  bool complete() const override { return m_parser.is_done(); }
  size_t ready() const override { return m_parser.is_done() ? 0 : m_buffer.size(); }

 private:
  Wire& m_wire;
  beast::flat_buffer& m_buffer;
  Parser& m_parser;
  bool m_continued = false;
};

class SocketWire final : public ClientWire {
 public:
  SocketWire(Wire& wire, beast::flat_buffer& buffer) : m_wire(wire), m_buffer(buffer) {}
  tcp::socket& socket() override { return m_wire.socket; }
  Upgrade take_upgrade() override {
    disarm(m_wire);
    std::string already_read = beast::buffers_to_string(m_buffer.data());
    m_buffer.consume(m_buffer.size());
    return Upgrade{std::move(m_wire.socket), std::move(already_read)};
  }

 private:
  Wire& m_wire;
  beast::flat_buffer& m_buffer;
};

bool says_close(const Reply& reply) {
  const std::string* connection = reply.header("connection");
  return connection && beast::iequals(*connection, "close");
}

// The head and the first piece go out in one write; each later piece is
// decoded into the same buffer once the one before it is sent.
asio::awaitable<error_code> write_stored(const std::shared_ptr<Wire>& wire,
                                         http::response_header<> header, const StoredBody& stored) {
  constexpr size_t k_piece = 64 * 1024;
  http::response<http::buffer_body> message(std::move(header));
  http::response_serializer<http::buffer_body> serializer(message);
  AssetDecoder decoder(stored.brotli);
  std::unique_ptr<char[]> piece(new char[k_piece]);
  uint64_t sent = 0;
  while (true) {
    std::optional<size_t> got = decoder.read(std::span<char>(piece.get(), k_piece));
    // The length is promised in the head: a body that breaks it ends the connection.
    if (!got || (sent += *got) > stored.plain_length || (*got == 0 && sent != stored.plain_length))
      co_return make_error_code(boost::system::errc::bad_message);
    message.body().data = *got ? piece.get() : nullptr;
    message.body().size = *got;
    message.body().more = *got != 0;
    auto [ec, n] = co_await http::async_write(wire->socket, serializer, use_tuple);
    if (ec == http::error::need_buffer) continue;
    if (ec || serializer.is_done()) co_return ec;
  }
}

// A reply to HEAD goes out without its body, with the length GET would have.
asio::awaitable<bool> write_reply(const std::shared_ptr<Wire>& wire, Reply& reply, bool head_only,
                                  bool keep_alive, const Limits& limits) {
  http::response_header<> header;
  header.version(11);
  header.result(reply.status);
  for (const Header& h : reply.headers) header.insert(h.name, h.value);
  if (!keep_alive && !says_close(reply)) header.insert(http::field::connection, "close");
  header.insert(http::field::content_length,
                std::to_string(reply.stored ? reply.stored->plain_length : reply.body.size()));

  arm(wire, limits.write_timeout);
  error_code ec;
  if (head_only) {
    http::response<http::empty_body> message(std::move(header));
    std::tie(ec, std::ignore) = co_await http::async_write(wire->socket, message, use_tuple);
  } else if (reply.stored) {
    ec = co_await write_stored(wire, std::move(header), *reply.stored);
  } else {
    http::response<http::string_body> message(std::move(header), std::move(reply.body));
    std::tie(ec, std::ignore) = co_await http::async_write(wire->socket, message, use_tuple);
  }
  disarm(*wire);
  co_return !ec;
}

// Half-closes, then reads off what the peer still sends for a moment, so
// that unread bytes do not turn the close into a reset that loses the
// reply. Nothing read here is parsed.
asio::awaitable<void> close_connection(const std::shared_ptr<Wire>& wire, bool drain,
                                       const Limits& limits) {
  error_code ignored;
  wire->socket.shutdown(tcp::socket::shutdown_send, ignored);
  if (drain) {
    arm(wire, limits.linger_timeout);
    std::array<char, 4096> scratch;
    size_t total = 0;
    while (total < limits.linger_bytes) {
      auto [ec, n] = co_await wire->socket.async_read_some(asio::buffer(scratch), use_tuple);
      if (ec) break;
      total += n;
    }
    disarm(*wire);
  }
  wire->socket.close(ignored);
}

std::optional<Reply> head_failure_reply(error_code ec, bool expired) {
  if (ec == http::error::header_limit)
    return json_error(431, ErrorCode::too_large, "The request head is too large");
  if (expired) return json_error(408, ErrorCode::bad_request, "The request head did not arrive in time");
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return std::nullopt;
  if (ec.category() == http::make_error_code(http::error::bad_method).category())
    return json_error(400, ErrorCode::bad_request, "Malformed request");
  return std::nullopt;  // the socket failed; nobody to answer
}

// A head whose framing could be read two ways is refused before anything
// reads its body, which could otherwise be taken for the next request.
std::optional<Reply> framing_refusal(const RequestHead& head) {
  switch (head_framing(head)) {
    case HeadFraming::ok:
      return std::nullopt;
    case HeadFraming::malformed:
      return json_error(400, ErrorCode::bad_request, "Malformed request");
    case HeadFraming::unsupported_coding:
      return json_error(501, ErrorCode::bad_request, "Unsupported transfer coding");
  }
  return std::nullopt;
}

// What a non-blocking read gives at once: the bytes read, 0 at the peer's
// end, -1 when nothing is there yet (or the read failed: the wait that
// follows then fails too).
ssize_t read_now(tcp::socket& socket, asio::mutable_buffer into) {
  ssize_t n;
  do {
    n = ::recv(socket.native_handle(), into.data(), into.size(), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Ends the connection's place among the open ones however the task ends.
struct SlotRelease {
  ConnectionSlot& slot;
  ~SlotRelease() { slot.on_evict(nullptr); }
};

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const ServerState> state,
                                       asio::any_io_executor blocking, Limits limits,
                                       std::shared_ptr<const ConnectionSlots> slots,
                                       std::shared_ptr<ConnectionSlot> slot) {
  auto wire = std::make_shared<Wire>(std::move(socket), limits, std::move(slots));
  if (slot->evicted()) co_return;
  // The cap closes a connection that holds no request by cancelling what it
  // waits for; the loop below then sees `evicted` and ends without a reply.
  slot->on_evict([w = wire.get()] {
    error_code ignored;
    w->socket.cancel(ignored);
  });
  SlotRelease release{*slot};
  // Room for the largest head and some pipelined bytes behind it; it starts
  // with what the first read needs and grows only for larger heads.
  beast::flat_buffer buffer(limits.max_request_head + 64 * 1024);
  bool first = true;
  // Requests in a row that were already waiting when the reply before them
  // went out: a peer that waits for its replies keeps this at zero.
  size_t pipelined = 0;
  bool came_early = true;  // the last request had arrived before it was read
  unsigned left_to_asio = 0;
  wire->head_since = Wire::Clock::now();
  for (;;) {
    if (first || buffer.size() == 0) {
      pipelined = 0;
    } else {
      ++pipelined;
    }
    const ConnectionPhase handling =
        pipelined >= limits.max_pipelined ? ConnectionPhase::flooding : ConnectionPhase::busy;
    if (buffer.size() == 0) {
      slot->set_phase(first ? ConnectionPhase::head : ConnectionPhase::idle);
      // The next request has often come by the time the reply before it is
      // out: it is read straight, since a read that Asio completes at once
      // costs the loop a round of its own. A peer whose request was not
      // there the last time is left to Asio, whose own first try would
      // only repeat the miss; every 16th request tries again.
      const bool try_now = came_early || ++left_to_asio % 16 == 0;
      const ssize_t got = try_now ? read_now(wire->socket, buffer.prepare(4096)) : -1;
      came_early = got > 0;
      if (got == 0 || slot->evicted()) break;
      if (got > 0) {
        buffer.commit(static_cast<size_t>(got));
      } else {
        arm(wire, first ? limits.head_timeout : limits.idle_timeout);
        auto [ec, n] = co_await wire->socket.async_read_some(buffer.prepare(4096), use_tuple);
        disarm(*wire);
        if (ec || slot->evicted()) break;
        buffer.commit(n);
      }
    }
    if (!first) wire->head_since = Wire::Clock::now();
    first = false;
    slot->set_phase(ConnectionPhase::head);

    Parser parser;
    parser.header_limit(static_cast<uint32_t>(limits.max_request_head));
    // Bodies are read by the handlers, each with its own limit.
    parser.body_limit(boost::none);
    // A head that is already buffered whole is parsed in place.
    error_code ec;
    buffer.consume(parser.put(buffer.data(), ec));
    bool expired = false;
    if (ec == http::error::need_more) {
      arm(wire, limits.head_timeout);
      std::tie(ec, std::ignore) =
          co_await http::async_read_header(wire->socket, buffer, parser, use_tuple);
      expired = wire->expired;
      disarm(*wire);
    }
    wire->head_since = Wire::Clock::time_point::max();
    if (slot->evicted()) break;
    std::optional<Reply> refusal;
    if (ec) {
      refusal = head_failure_reply(ec, expired);
    } else {
      refusal = framing_refusal(parser.get());
    }
    if (ec || refusal) {
      slot->set_phase(handling);
      if (refusal) co_await write_reply(wire, *refusal, false, false, limits);
      co_await close_connection(wire, true, limits);
      co_return;
    }
    slot->set_phase(handling);

    SocketBody body(*wire, buffer, parser);
    SocketWire client(*wire, buffer);
    Request request{parser.get(), body, blocking, &client};
    Reply reply = co_await route_request(state, request);
    if (request.with_session) slot->set_with_session();
    if (reply.wire == ReplyWire::taken) co_return;
    if (slot->evicted()) break;

    // An unread body would be parsed as the next request: close instead.
    const bool keep_alive = parser.get().version() == 11 && parser.get().keep_alive() &&
                            parser.is_done() && !says_close(reply);
    if (reply.wire == ReplyWire::pending) {
      bool head_only = parser.get().method() == http::verb::head;
      if (!co_await write_reply(wire, reply, head_only, keep_alive, limits)) break;
    }
    if (!keep_alive) {
      slot->set_phase(ConnectionPhase::idle);
      co_await close_connection(wire, !parser.is_done() || buffer.size() > 0, limits);
      co_return;
    }
  }
  error_code ignored;
  wire->socket.close(ignored);
}

}  // namespace vantrel::server
