#include "server/proxy.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/write.hpp>
#include <cerrno>
#include <charconv>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "server/bridge.hpp"
#include "server/upstream_connect.hpp"
#include "server/upstream_headers.hpp"
#include "server/upstream_spare.hpp"
#include "util/log.hpp"
#include "server/use_tuple.hpp"

namespace vantrel::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace asio::experimental::awaitable_operators;

// Memory per exchange is these buffers, whatever the body size. Reads start
// with the small one; only a body that streams gets the large one.
constexpr size_t k_small_buffer = 4 * 1024;
constexpr size_t k_transfer_buffer = 64 * 1024;

// Uninitialised: every byte is written by a read before it is used.
std::unique_ptr<char[]> transfer_buffer(size_t size) {
  return std::make_unique_for_overwrite<char[]>(size);
}

using ResponseParser = http::response_parser<http::buffer_body>;

// A body of known length beyond this goes socket to socket through a pipe:
// its bytes never enter the process, and each step moves up to a pipe full.
constexpr uint64_t k_splice_from = 256 * 1024;
constexpr int k_pipe_size = 1024 * 1024;

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read = fds[0];
    write = fds[1];
    (void)::fcntl(write, F_SETPIPE_SZ, k_pipe_size);  // the default 64 KiB when refused
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

bool would_block(int err) {
  return err == EAGAIN || err == EWOULDBLOCK;
}

// Moves `remaining` bytes from one socket to the other. The pipe is emptied
// before the next read, so a read that would block always means the socket
// is empty, and the wait for its next edge is sound. False when either side
// fails or the body ends early; what had arrived has reached `to` by then.
asio::awaitable<bool> splice_body(tcp::socket& from, tcp::socket& to, uint64_t remaining,
                                  Pipe& pipe) {
  constexpr unsigned k_flags = SPLICE_F_MOVE | SPLICE_F_NONBLOCK;
  while (remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, k_pipe_size));
    ssize_t in = ::splice(from.native_handle(), nullptr, pipe.write, nullptr, want, k_flags);
    if (in < 0 && would_block(errno)) {
      auto [ec] = co_await from.async_wait(tcp::socket::wait_read, use_tuple);
      if (ec) co_return false;
      continue;
    }
    if (in <= 0) co_return false;
    remaining -= static_cast<uint64_t>(in);
    size_t queued = static_cast<size_t>(in);
    while (queued > 0) {
      ssize_t out = ::splice(pipe.read, nullptr, to.native_handle(), nullptr, queued, k_flags);
      if (out < 0 && would_block(errno)) {
        auto [ec] = co_await to.async_wait(tcp::socket::wait_write, use_tuple);
        if (ec) co_return false;
        continue;
      }
      if (out <= 0) co_return false;
      queued -= static_cast<size_t>(out);
    }
  }
  co_return true;
}

Reply supervisor_unavailable_reply(bool event_stream) {
  if (event_stream) return empty_reply(503);
  return json_error(503, ErrorCode::supervisor_unavailable, k_no_supervisor);
}

// A 101 to anything but the event stream would hand the page a socket to
// the Supervisor.
Reply bad_gateway_reply() {
  return json_error(502, ErrorCode::bad_gateway, "The Supervisor switched protocols unasked");
}

std::string status_text(unsigned status) {
  http::status known = http::int_to_status(status);
  if (known == http::status::unknown) return fmt::format("{} <unknown status code>", status);
  return fmt::format("{} {}", status, std::string_view(http::obsolete_reason(known)));
}

void log_proxied(std::string_view target, unsigned status) {
  if (!debug_enabled()) return;
  debug_fmt("proxied {} -> {}", target, status_text(status));
}

bool body_forbidden(unsigned status) {
  return status < 200 || status == 204 || status == 304;
}

// One exchange: the Supervisor socket and what both directions need to stop
// each other.
struct Exchange {
  tcp::socket upstream;
  Request& request;
  std::string target;
  bool event_stream = false;
  BridgeTicket bridge{};  // an event stream's place, held until its bridge ends
  bool upload_done = false;
  bool client_read_failed = false;
  // A spare's wait for its first readable moment, already asked of the loop.
  std::shared_ptr<FirstReadable> first_readable;
  // How long the answer's head may take once the request has gone up; zero: no limit.
  std::chrono::milliseconds head_deadline{0};
};

// Ends the wait for an answer's head `head_deadline` after the request went
// up whole, by cancelling the Supervisor socket's wait. The timer's state is
// shared with its handler, since an expiry may already be on its way when
// the head arrives and the exchange ends.
class HeadDeadline {
 public:
  explicit HeadDeadline(Exchange& ex) {
    if (ex.head_deadline.count() <= 0) return;
    m_watch = std::make_shared<Watch>(ex.upstream.get_executor(), ex);
    arm(m_watch);
  }
  ~HeadDeadline() { end(); }
  HeadDeadline(const HeadDeadline&) = delete;
  HeadDeadline& operator=(const HeadDeadline&) = delete;

  bool passed() const { return m_watch && m_watch->passed; }
  void end() {
    if (!m_watch) return;
    m_watch->ex = nullptr;
    m_watch->timer.cancel();
    m_watch.reset();
  }

 private:
  struct Watch {
    Watch(const asio::any_io_executor& executor, Exchange& exchange)
        : timer(executor), ex(&exchange) {}
    asio::steady_timer timer;
    Exchange* ex;  // null once the head has come or the exchange has ended
    bool passed = false;
  };

  static void arm(const std::shared_ptr<Watch>& watch) {
    watch->timer.expires_after(watch->ex->head_deadline);
    watch->timer.async_wait([watch](error_code ec) {
      if (ec || !watch->ex) return;
      // An upload still on its way has its own time: the wait counts after it.
      if (!watch->ex->upload_done) return arm(watch);
      watch->passed = true;
      error_code ignored;
      watch->ex->upstream.cancel(ignored);
    });
  }

  std::shared_ptr<Watch> m_watch;
};

// Streams the request up. Ends when the body has gone, when the Supervisor
// stops taking it (its answer may still come), or when the page's body
// fails, which also cuts the Supervisor off. The head goes out at once, so
// the Supervisor can answer it before any body; body bytes that have
// already arrived go with it in one write.
asio::awaitable<void> send_request(Exchange& ex, http::request<http::buffer_body>& up,
                                   bool has_body) {
  http::request_serializer<http::buffer_body> serializer(up);
  size_t size = 0;
  std::unique_ptr<char[]> buffer;
  if (has_body) {
    size = ex.request.body.ready() > 0 ? std::min(ex.request.body.ready(), k_transfer_buffer)
                                       : k_transfer_buffer;
    buffer = transfer_buffer(size);
  }
  bool first = true;
  bool filled = false;  // the last read filled the buffer
  for (;;) {
    size_t n = 0;
    if (has_body && (!first || ex.request.body.ready() > 0)) {
      if (filled && size < k_transfer_buffer) {
        // The body goes on past what had arrived with the head: it streams.
        size = k_transfer_buffer;
        buffer = transfer_buffer(size);
      }
      Result<size_t> got = co_await ex.request.body.read_some(std::span<char>(buffer.get(), size));
      if (!got.ok()) {
        ex.client_read_failed = true;
        error_code ignored;
        ex.upstream.shutdown(tcp::socket::shutdown_both, ignored);
        break;
      }
      n = *got;
      filled = n == size;
    }
    const bool head_alone = has_body && first && n == 0;
    up.body().data = n ? buffer.get() : nullptr;
    up.body().size = n;
    up.body().more = head_alone || n > 0;
    first = false;
    if (head_alone) {
      auto [ec, written] = co_await http::async_write_header(ex.upstream, serializer, use_tuple);
      if (ec) break;
      continue;
    }
    auto [ec, written] = co_await http::async_write(ex.upstream, serializer, use_tuple);
    if (ec && ec != http::error::need_buffer) break;
    if (n == 0) break;
  }
  ex.upload_done = true;
}

template <class Header>
void append_fields(std::string& text, const Header& head) {
  for (const auto& field : head) {
    text += field.name_string();
    text += ": ";
    text += field.value();
    text += "\r\n";
  }
  text += "\r\n";
}

// The head of an answer that goes out in one write, written from the
// parsed head: what `downstream_head` makes of it, without moving and
// editing the fields first.
std::string response_head_text(const http::response_header<>& head, bool raw_content,
                               bool close) {
  std::string text;
  text.reserve(1024);
  char status[4] = {};
  std::to_chars(status, status + 3, head.result_int() % 1000);
  text += "HTTP/1.1 ";
  text += status;
  text += ' ';
  text += head.reason();
  text += "\r\n";
  for (const auto& field : head) {
    if (is_hop_by_hop(field)) continue;
    if (raw_content && (beast::iequals(field.name_string(), "content-security-policy") ||
                        beast::iequals(field.name_string(), "x-content-type-options")))
      continue;
    text += field.name_string();
    text += ": ";
    text += field.value();
    text += "\r\n";
  }
  if (raw_content) text += "content-security-policy: sandbox\r\nx-content-type-options: nosniff\r\n";
  if (close) text += "Connection: close\r\n";
  text += "\r\n";
  return text;
}

// Writes straight to the socket and asks the loop only to wait when the
// socket is full. False when the socket failed.
asio::awaitable<bool> write_direct(tcp::socket& socket, std::string_view first,
                                   std::string_view second = {}) {
  while (!first.empty() || !second.empty()) {
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    msghdr message{};
    message.msg_iov = first.empty() ? parts + 1 : parts;
    message.msg_iovlen = first.empty() ? 1 : 2;
    ssize_t n = ::sendmsg(socket.native_handle(), &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) co_return false;
      auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, use_tuple);
      if (ec) co_return false;
      continue;
    }
    size_t sent = static_cast<size_t>(n);
    const size_t from_first = std::min(sent, first.size());
    first.remove_prefix(from_first);
    second.remove_prefix(sent - from_first);
  }
  co_return true;
}

// A request without a body goes up in one write, which also tells how the
// connect went: done, refused, or still waiting for room in the
// Supervisor's backlog (EAGAIN), when it is waited for within the connect
// deadline. False when the request could not go up.
asio::awaitable<bool> send_head(Exchange& ex, std::string text) {
  std::string_view rest(text);
  ssize_t n;
  do {
    n = ::send(ex.upstream.native_handle(), rest.data(), rest.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  bool sent = false;
  if (n >= 0) {
    rest.remove_prefix(static_cast<size_t>(n));
    sent = co_await write_direct(ex.upstream, rest);
  } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
    sent = (co_await settle_connect(ex.upstream)).ok() && co_await write_direct(ex.upstream, rest);
  }
  ex.upload_done = true;
  co_return sent;
}

// The head and fields of a non-bridged answer: hop-by-hop gone, the raw
// content of agents sandboxed. The parser keeps what it needs of the head
// apart from the fields, so they are moved rather than copied.
http::response_header<> downstream_head(ResponseParser& parser, const Exchange& ex) {
  http::response_header<> head(std::move(parser.get().base()));
  head.version(11);
  strip_hop_by_hop(head);
  if (is_raw_content_path(ex.target)) {
    head.set("content-security-policy", "sandbox");
    head.set("x-content-type-options", "nosniff");
  }
  return head;
}

// The answer's head at once, then its body as it comes.
asio::awaitable<Reply> stream_rest(Exchange& ex, ResponseParser& parser, beast::flat_buffer& buffer,
                                   Reply reply, bool no_body, boost::optional<std::uint64_t> length,
                                   bool say_close) {
  tcp::socket& client = ex.request.wire->socket();
  const bool http11 = ex.request.head.version() == 11;
  auto cut_off = [&reply] {
    reply.add_header("connection", "close");
    return reply;
  };
  http::response<http::buffer_body> down(downstream_head(parser, ex));
  if (!no_body && !length && http11) down.chunked(true);
  if (say_close) down.set(http::field::connection, "close");
  http::response_serializer<http::buffer_body> serializer(down);
  auto [head_ec, head_n] = co_await http::async_write_header(client, serializer, use_tuple);
  if (head_ec) co_return cut_off();
  if (no_body) co_return reply;
  if (length && *length - std::min<uint64_t>(*length, buffer.size()) >= k_splice_from) {
    Pipe pipe;
    if (pipe.read >= 0) {
      // What came with the head goes first; the parser is not used again.
      const size_t early = static_cast<size_t>(std::min<uint64_t>(*length, buffer.size()));
      if (!co_await write_direct(
              client, std::string_view(static_cast<const char*>(buffer.data().data()), early)))
        co_return cut_off();
      if (!co_await splice_body(ex.upstream, client, *length - early, pipe)) co_return cut_off();
      co_return reply;
    }
  }
  buffer.reserve(k_transfer_buffer);
  const size_t size = k_transfer_buffer;
  std::unique_ptr<char[]> chunk = transfer_buffer(size);
  for (;;) {
    bool failed = false;
    size_t got = 0;
    if (!parser.is_done()) {
      parser.get().body().data = chunk.get();
      parser.get().body().size = size;
      auto [ec, n] = co_await http::async_read_some(ex.upstream, buffer, parser, use_tuple);
      got = size - parser.get().body().size;
      failed = ec && ec != http::error::need_buffer;
      if (got == 0 && !failed && !parser.is_done()) continue;
    }
    if (failed && got == 0) co_return cut_off();
    // What arrived before a failure still reaches the page.
    down.body().data = got ? chunk.get() : nullptr;
    down.body().size = got;
    down.body().more = failed || !parser.is_done();
    auto [ec, n] = co_await http::async_write(client, serializer, use_tuple);
    if (ec && ec != http::error::need_buffer) co_return cut_off();
    if (failed) co_return cut_off();
    if (serializer.is_done()) co_return reply;
  }
}

// Streams the answer to the page as it arrives, one buffer at a time, so a
// slow page slows the Supervisor down instead of filling memory. A small
// answer has its own short path: the streaming state would make every
// request's coroutine frame too large for the loop's reuse of frames.
asio::awaitable<Reply> stream_back(Exchange& ex, ResponseParser& parser,
                                   beast::flat_buffer& buffer) {
  tcp::socket& client = ex.request.wire->socket();
  const RequestHead& in = ex.request.head;
  const bool head_only = in.method() == http::verb::head;
  const unsigned status = parser.get().result_int();
  const bool no_body = head_only || body_forbidden(status);
  const bool http11 = in.version() == 11;
  const boost::optional<std::uint64_t> length = parser.content_length();

  bool close_after = !http11 || !ex.request.body.complete();
  for (std::string_view value : header_values(in, "connection"))
    if (beast::iequals(value, "close")) close_after = true;
  if (!no_body && !length && !http11) close_after = true;  // the end of the body is the close

  Reply reply;
  reply.status = status;
  reply.wire = ReplyWire::written;
  auto cut_off = [&reply] {
    reply.add_header("connection", "close");
    return reply;
  };
  if (close_after) reply.add_header("connection", "close");

  // A body that has arrived whole with the head goes out with it in one
  // write; otherwise the head goes out at once, before any of the body.
  if (!no_body && length && *length <= buffer.size()) {
    const std::string_view body(static_cast<const char*>(buffer.data().data()),
                                static_cast<size_t>(*length));
    const std::string head = response_head_text(parser.get().base(), is_raw_content_path(ex.target),
                                                close_after && http11);
    if (!co_await write_direct(client, head, body)) co_return cut_off();
    co_return reply;
  }
  co_return co_await stream_rest(ex, parser, buffer, std::move(reply), no_body, length,
                                 close_after && http11);
}

// Waits for the final answer's head, passing over interim ones. Reads go
// straight to the socket and the loop is asked only to wait: a read that
// completes at once would otherwise cost the loop a round of its own. The
// first read waits, since nothing can have come before the request went.
asio::awaitable<error_code> read_final_head(Exchange& ex, beast::flat_buffer& buffer,
                                            std::optional<ResponseParser>& parser) {
  bool readable = false;
  for (;;) {
    parser.emplace();
    parser->body_limit(boost::none);
    if (ex.request.head.method() == http::verb::head) parser->skip(true);
    for (;;) {
      if (buffer.size() > 0) {
        error_code ec;
        buffer.consume(parser->put(buffer.data(), ec));
        if (ec && ec != http::error::need_more) co_return ec;
        if (parser->is_header_done()) break;
      }
      if (!readable) {
        error_code ec;
        if (ex.first_readable) {
          ec = co_await std::exchange(ex.first_readable, nullptr)->wait();
        } else {
          std::tie(ec) = co_await ex.upstream.async_wait(tcp::socket::wait_read, use_tuple);
        }
        if (ec) co_return ec;
        readable = true;
      }
      auto room = buffer.prepare(k_small_buffer);
      ssize_t n = ::recv(ex.upstream.native_handle(), room.data(), room.size(), 0);
      if (n > 0) {
        buffer.commit(static_cast<size_t>(n));
        continue;
      }
      if (n == 0)
        co_return buffer.size() == 0 ? http::error::end_of_stream : http::error::partial_message;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        co_return error_code(errno, asio::error::get_system_category());
      readable = false;
    }
    unsigned status = parser->get().result_int();
    if (status >= 200 || status == 101) co_return error_code{};
  }
}

// The event stream's handshake was accepted: the 101 goes to the page as the
// Supervisor sent it, then both sockets belong to the bridge.
asio::awaitable<Reply> start_bridge(Exchange& ex, ResponseParser& parser,
                                    beast::flat_buffer& buffer) {
  http::response<http::empty_body> switching(parser.get().base());
  auto [ec, n] = co_await http::async_write(ex.request.wire->socket(), switching, use_tuple);
  Reply reply;
  reply.status = 101;
  reply.wire = ReplyWire::written;
  if (ec) {
    reply.add_header("connection", "close");
    co_return reply;
  }
  Upgrade client = ex.request.wire->take_upgrade();
  Upgrade supervisor{std::move(ex.upstream), beast::buffers_to_string(buffer.data())};
  asio::any_io_executor executor = client.socket.get_executor();
  asio::co_spawn(executor,
                 bridge_upgraded(std::move(client), std::move(supervisor), std::move(ex.bridge)),
                 asio::detached);
  reply.wire = ReplyWire::taken;
  co_return reply;
}

// The buffer an answer's head is read into, kept by the thread for the next
// answer when it has not grown: a request then allocates none. A few are
// kept, for the answers a loop has in flight at once.
class AnswerBuffer {
 public:
  AnswerBuffer() {
    if (t_kept.count > 0) {
      m_buffer = std::move(t_kept.buffers[--t_kept.count]);
    } else {
      m_buffer = std::make_unique<beast::flat_buffer>();
      // Beast sizes each read by the buffer's free room (512 bytes at the
      // least): room for a head and a small body, grown when the body streams.
      m_buffer->reserve(k_small_buffer);
    }
  }
  ~AnswerBuffer() {
    if (t_kept.count == t_kept.buffers.size() || m_buffer->capacity() > k_small_buffer) return;
    m_buffer->clear();
    t_kept.buffers[t_kept.count++] = std::move(m_buffer);
  }
  AnswerBuffer(const AnswerBuffer&) = delete;
  AnswerBuffer& operator=(const AnswerBuffer&) = delete;
  beast::flat_buffer& get() { return *m_buffer; }

 private:
  struct Kept {
    std::array<std::unique_ptr<beast::flat_buffer>, 4> buffers;
    size_t count = 0;
  };
  static thread_local Kept t_kept;
  std::unique_ptr<beast::flat_buffer> m_buffer;
};

thread_local AnswerBuffer::Kept AnswerBuffer::t_kept;

asio::awaitable<Reply> receive(Exchange& ex) {
  AnswerBuffer kept;
  beast::flat_buffer& buffer = kept.get();
  std::optional<ResponseParser> parser;
  // The event stream's handshake is the engine's first answer after a
  // restart: it waits as long as the page does.
  std::optional<HeadDeadline> deadline;
  if (!ex.event_stream) deadline.emplace(ex);
  error_code ec = co_await read_final_head(ex, buffer, parser);
  const bool late = deadline && deadline->passed();
  deadline.reset();
  Reply reply;
  if (ec && late) {
    log_proxied(ex.target, 504);
    reply = json_error(504, ErrorCode::supervisor_timeout, "The Supervisor did not answer in time");
  } else if (ec) {
    log_proxied(ex.target, 503);
    reply = supervisor_unavailable_reply(ex.event_stream);
  } else if (parser->get().result_int() == 101 && ex.event_stream) {
    log_proxied(ex.target, 101);
    reply = co_await start_bridge(ex, *parser, buffer);
  } else if (parser->get().result_int() == 101) {
    log_proxied(ex.target, 502);
    reply = bad_gateway_reply();
  } else {
    log_proxied(ex.target, parser->get().result_int());
    reply = co_await stream_back(ex, *parser, buffer);
  }
  // An upload the Supervisor never took is stopped, so the page's socket is
  // ours again; the connection then closes instead of reading on.
  if (!ex.upload_done) {
    error_code ignored;
    if (ex.upstream.is_open()) ex.upstream.close(ignored);
    ex.request.wire->socket().cancel(ignored);
  }
  co_return reply;
}

bool request_is_chunked(const RequestHead& head) {
  return !header_values(head, "transfer-encoding").empty();
}

// A request with a body: its head and body stream up while the answer is
// awaited. Apart from the body-less path, whose coroutine frame it would
// otherwise make too large for the loop's reuse of frames.
asio::awaitable<Reply> exchange_with_body(Exchange& ex, const UpstreamAddress& address,
                                          std::string_view token) {
  const RequestHead& head = ex.request.head;
  http::fields fields = upstream_headers(head, address.authority, token);
  strip_hop_by_hop(fields);
  fields.set(http::field::connection, "close");
  http::request<http::buffer_body> up(http::request_header<>(std::move(fields)));
  up.method_string(head.method_string());
  up.target(ex.target);
  up.version(11);
  if (request_is_chunked(head)) up.chunked(true);
  // Up and down at once, so a Supervisor that answers before it has read
  // the body never deadlocks against an upload it does not take.
  co_return co_await (send_request(ex, up, true) && receive(ex));
}

}  // namespace

asio::awaitable<Reply> proxy_to_supervisor(const ServerState& state, Request& request,
                                           std::string_view request_target, bool is_upgrade) {
  const bool event_stream = is_event_stream(request_target, is_upgrade);
  std::optional<SupervisorConnection> connection;
  if (state.upstream) connection = state.upstream->current();
  if (!connection) co_return supervisor_unavailable_reply(event_stream);

  const std::string target(request_target);
  std::optional<UpstreamAddress> address = upstream_address(*connection);
  if (!address || !request.wire) {
    log_proxied(target, 503);
    co_return supervisor_unavailable_reply(event_stream);
  }
  // A path the proxy cannot forward as it stands costs no connection.
  if (!parse_request_uri(target) || has_dot_segment(target)) {
    log_proxied(target, 400);
    co_return json_error(400, ErrorCode::bad_request, "Bad path");
  }
  // Refused before the upgrade, so the page's socket is not left open.
  std::optional<BridgeTicket> bridge;
  if (event_stream && state.bridges) {
    bridge = state.bridges->take();
    if (!bridge) {
      log_proxied(target, 503);
      Reply refused =
          json_error(503, ErrorCode::too_many_streams, "Too many event streams are open");
      refused.add_header("connection", "close");
      co_return refused;
    }
  }
  const bool has_body = !event_stream && !request.body.complete();
  // A request that goes up in one write takes the loop's spare connection.
  std::optional<Spare> spare;
  if (!has_body && !event_stream)
    spare = take_spare(co_await asio::this_coro::executor, *address, connection->reading);
  Result<tcp::socket> socket = fail("no connection yet");
  if (spare)
    socket = std::move(spare->socket);
  else
    socket = co_await connect_upstream(*address, has_body || event_stream, has_body);
  if (!socket.ok()) {
    log_proxied(target, 503);
    co_return supervisor_unavailable_reply(event_stream);
  }

  Exchange ex{std::move(*socket), request, target,  event_stream,
              {},                false,   false,   nullptr, state.proxy_head_deadline};
  if (bridge) ex.bridge = std::move(*bridge);
  if (spare) ex.first_readable = std::move(spare->readable);
  // The Supervisor is told to close after its answer (the event stream
  // keeps its upgrade fields instead), so the wait after a close
  // (TIME_WAIT) stays on its side instead of using up the shell's ports.
  if (!has_body) {
    // The request goes up whole before the answer is awaited.
    if (!co_await send_head(ex, upstream_request_text(request.head.method_string(), target,
                                                      request.head, address->authority,
                                                      connection->token, !event_stream))) {
      log_proxied(target, 503);
      co_return supervisor_unavailable_reply(event_stream);
    }
    if (!event_stream) open_spare(ex.upstream.get_executor());
    co_return co_await receive(ex);
  }
  co_return co_await exchange_with_body(ex, *address, connection->token);
}

}  // namespace vantrel::server
