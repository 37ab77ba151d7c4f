// Ordinary requests through the reverse proxy, against a scripted
// Supervisor: what each leg carries, streaming both ways, early, stalled and
// broken answers, and a Supervisor that is not there.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "server/proxy_harness.hpp"

namespace vantrel::server::testing {
namespace {

using namespace std::chrono_literals;

// Drives plain HTTP requests through a ProxyServer on loopback and checks what each leg carries.
// As a rule a ScriptedSupervisor runs a lambda that plays the engine's answer and keeps the heads
// and connection numbers it saw, which the test inspects once the page has its reply. The page is
// a RawClient, or a bare socket wrapped in a Peer where a reply has to be read piece by piece.
// This constant is compared byte for byte, so a change of wording in the proxy has to be made here
// too.
constexpr std::string_view k_unavailable =
    R"({"error":"supervisor_unavailable","message":"No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve"})";

// Opens a blocking loopback connection and hands the descriptor to the caller, who has to close
// it. Failure throws, which gtest reports as a failed test.
int connect_to(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
  return fd;
}

// A port on which nothing listens.
uint16_t dead_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port stays 0, so bind picks a free one and getsockname reads it back. Since listen is
  // never called, a connect to that port is refused.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The body of a chunked message, or nothing when its framing is broken.
std::optional<std::string> unchunk(std::string_view body) {
  // Takes one chunk per round: a hex size line, that many bytes, then CRLF. For
  // "3\r\nabc\r\n0\r\n\r\n" the first round appends "abc" and drops the data with its CRLF; the
  // second reads size 0 and finds just "\r\n" left, which ends the body.
  std::string out;
  for (;;) {
    size_t line = body.find("\r\n");
    if (line == std::string_view::npos) return std::nullopt;
    size_t size = std::stoul(std::string(body.substr(0, line)), nullptr, 16);
    body.remove_prefix(line + 2);
    // Only the final CRLF may follow the zero chunk, so trailers or stray bytes after the body
    // count as broken framing.
    if (size == 0) return body == "\r\n" ? std::optional(out) : std::nullopt;
    // The length test comes first because the data and its CRLF must both be present before either
    // is cut off.
    if (body.size() < size + 2 || body.substr(size, 2) != "\r\n") return std::nullopt;
    out += body.substr(0, size);
    body.remove_prefix(size + 2);
  }
}

// Reads VmHWM, the highest resident size this process has reached, in KiB. It is a peak that does
// not drop when memory is freed, so the difference of two readings shows how far the work in
// between raised it. stoul skips the blanks before the number and stops at the unit; 0 means the
// line was not found.
size_t peak_memory_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
  return 0;
}

TEST(Proxy, WithoutASupervisorAnswers503JsonAndAnEmpty503ToTheEventStream) {
  ProxyServer server(std::nullopt);
  RawClient client(server.port());
  client.send(server.head("GET /api/v1/tasks"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body, k_unavailable);

  RawClient events(server.port());
  // The same missing Supervisor gives the event stream a bare 503 with no JSON, and the connection
  // is closed rather than kept for another request.
  events.send(server.head("GET /api/v1/events", "Connection: Upgrade|Upgrade: websocket"));
  reply = events.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body, "");
  EXPECT_EQ(*reply->header("connection"), "close");
}

TEST(Proxy, ASupervisorThatCannotBeReachedIsUnavailableToo) {
  // Here a Supervisor is known but its port refuses the connect; the page must get the same status
  // and body as when none is known.
  ProxyServer server(SupervisorConnection{"127.0.0.1", dead_port(), "t"});
  RawClient client(server.port());
  client.send(server.head("GET /api/v1/tasks"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body, k_unavailable);
}

// Each test runs in a process of its own, so the debug switch set here
// (read once) stays with this test.
// Whether a socket of this machine is still sending its SYN to `port`.
bool syn_sent_to(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  char wanted[8];
  // The table writes a port as a colon and four uppercase hex digits, so 8080 is looked for as
  // ":1F90".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    // The first four blank-separated fields are enough: the remote address ends in the port, and
    // state "02" is SYN_SENT, a connect that has had no answer yet.
    fields >> slot >> local >> remote >> state;
    if (remote.ends_with(wanted) && state == "02") return true;
  }
  return false;
}

// A Supervisor whose backlog is full leaves the connect waiting for room;
// the request goes up once it accepts, well within the connect deadline.
TEST(Proxy, ASupervisorSlowToAcceptStillGetsTheRequest) {
  int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listening, 0), 0);  // room for one connection not yet accepted
  socklen_t len = sizeof a;
  ::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &len);
  const uint16_t port = ntohs(a.sin_port);
  // Takes the only place in the queue and is left unaccepted, so the proxy's connect has to wait.
  // It must come before the proxy is given a request.
  int filler = connect_to(port);

  ProxyServer server(SupervisorConnection{"127.0.0.1", port, "t"});
  RawClient client(server.port());
  client.send(server.head("GET /api/v1/slow"));
  // The queue may only be emptied after the proxy's SYN has been seen waiting; otherwise the test
  // could pass without the slow path ever being taken.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!syn_sent_to(port) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(syn_sent_to(port)) << "the proxy's connect never waited";

  ::close(::accept(listening, nullptr, nullptr));  // the filler; room for the proxy
  ::close(filler);
  // The kernel sends the waiting SYN again only after a pause, so the second connection is polled
  // for instead of being accepted at once. The poll also keeps a connect that never arrives from
  // blocking the test in accept.
  pollfd ready{listening, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  Peer supervisor(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(supervisor.read_head());
  EXPECT_TRUE(supervisor.head().starts_with("GET /api/v1/slow HTTP/1.1\r\n"));
  supervisor.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  EXPECT_EQ(reply->body, "ok");
  ::close(supervisor.fd());
  ::close(listening);
}

TEST(Proxy, WritesTheDebugLineOnlyOnceASupervisorWasFound) {
  ::setenv("VANTREL_DESKTOP_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  {
    // Two servers share one capture: the one without a Supervisor must add nothing to the log, the
    // one whose Supervisor refuses the connect must add one line. Both go out of scope before the
    // captured text is fetched.
    ProxyServer none(std::nullopt);
    RawClient client(none.port());
    client.send(none.head("GET /api/v1/tasks"));
    ASSERT_TRUE(client.read_response());
    ProxyServer dead(SupervisorConnection{"127.0.0.1", dead_port(), "t"});
    RawClient other(dead.port());
    other.send(dead.head("GET /api/v1/tasks?x=1"));
    ASSERT_TRUE(other.read_response());
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Comparing the whole log proves both halves at once: the query is kept in the line, and the
  // first server's request left no trace.
  EXPECT_EQ(log, "[vantrel-desktop] proxied /api/v1/tasks?x=1 -> 503 Service Unavailable\n");
}

TEST(Proxy, SwapsTheCredentialsAndStripsHopByHopHeadersOnBothLegs) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n"
              "Transfer-Encoding: chunked\r\nX-Kept: yes\r\n\r\n"
              "3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n");
  });
  ProxyServer server(scripted(supervisor, "real-token"));
  RawClient client(server.port());
  // A bar separates headers in this helper's argument. TE and Keep-Alive concern one hop only and
  // must vanish, X-Page must pass, and the escaped query has to go up exactly as written, not
  // decoded and encoded again.
  client.send(server.head("GET /api/v1/tasks?q=a%20b&x",
                          "Authorization: Bearer via-proxy|Connection: close|TE: trailers|"
                          "Keep-Alive: 3|X-Page: 1"));
  // The page asked for close, so the raw bytes can be read up to the end of the stream; that
  // leaves the chunk framing in place for unchunk to check.
  auto raw = client.read_to_close();
  ASSERT_TRUE(raw);

  ASSERT_EQ(supervisor.heads().size(), 1u);
  const std::string up = supervisor.heads()[0];
  EXPECT_TRUE(up.starts_with("GET /api/v1/tasks?q=a%20b&x HTTP/1.1\r\n")) << up;
  EXPECT_EQ(header_in(up, "authorization"), "Bearer real-token");
  EXPECT_EQ(header_in(up, "host"), "127.0.0.1:" + std::to_string(supervisor.port()));
  EXPECT_EQ(header_in(up, "x-page"), "1");
  for (const char* gone : {"cookie", "te", "keep-alive"})
    EXPECT_EQ(header_in(up, gone), "(absent)") << gone;
  // The shell's own, so the Supervisor closes first.
  EXPECT_EQ(header_in(up, "connection"), "close");
  EXPECT_EQ(up.find("via-proxy"), std::string::npos);

  // Splits the raw reply at the first blank line. The four bytes of the separator stay with the
  // head, and the body starts right after them.
  size_t end = raw->find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  const std::string down = raw->substr(0, end + 4);
  EXPECT_TRUE(down.starts_with("HTTP/1.1 200 OK\r\n")) << down;
  EXPECT_EQ(header_in(down, "x-kept"), "yes");
  EXPECT_EQ(header_in(down, "keep-alive"), "(absent)");
  EXPECT_EQ(header_in(down, "connection"), "close");
  // Framed afresh by the shell, once.
  EXPECT_EQ(header_in(down, "transfer-encoding"), "chunked");
  // The chunk sizes may differ from the Supervisor's 3 and 4, only the joined bytes count. If its
  // framing had been passed on inside the new one, the size lines would show up in the text.
  EXPECT_EQ(unchunk(raw->substr(end + 4)), "abcdefg");
}

TEST(Proxy, KeepsTheContentLengthAndTheConnectionForTheNextRequest) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 201 Created\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello");
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // Both rounds use the same page connection, so the second reply is only readable if the first
  // was framed exactly and the connection was kept. The double bar in the argument ends the
  // headers; what follows is the body.
  for (int i = 0; i < 2; ++i) {
    client.send(server.head("POST /api/v1/tasks", "Content-Length: 2||{}"));
    auto reply = client.read_response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 201u);
    EXPECT_EQ(*reply->header("content-length"), "5");
    EXPECT_EQ(reply->body, "hello");
  }
  // A fresh Supervisor connection for every request, each with its body.
  ASSERT_EQ(supervisor.heads().size(), 2u);
  EXPECT_EQ(header_in(supervisor.heads()[1], "content-length"), "2");
}

TEST(Proxy, AnswersHeadWithTheHeadersOnly) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // The reply announces 1000 bytes that never come, as HEAD allows. A proxy that waited for them,
  // or that sent a body of its own, would spoil this read or the next one on the connection.
  client.send(server.head("HEAD /api/v1/tasks"));
  auto reply = client.read_response(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply->header("content-length"), "1000");
  EXPECT_TRUE(supervisor.heads()[0].starts_with("HEAD /api/v1/tasks "));
  // Nothing else followed: the next reply on the connection parses cleanly.
  client.send(server.head("HEAD /api/v1/tasks"));
  reply = client.read_response(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
}

TEST(Proxy, StreamsTheRequestBodyUpAsItArrives) {
  // The script fulfils these from the Supervisor's side. A promise can be set only once, so this
  // script serves a single request.
  std::promise<std::string> first_half;
  std::promise<std::string> second_half;
  ScriptedSupervisor supervisor([&](Peer& peer) {
    first_half.set_value(peer.read_bytes(5));
    second_half.set_value(peer.read_bytes(5));
    peer.send("HTTP/1.1 204 No Content\r\n\r\n");
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // Announces ten bytes and sends five. A proxy that collected the whole body before going up
  // would leave the Supervisor without these, and the bounded wait below would fail.
  client.send(server.head("PUT /api/v1/tasks/t1", "Content-Length: 10||first"));
  // The Supervisor has the first half while the page still holds the rest.
  auto first = first_half.get_future();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get(), "first");
  client.send("later");
  EXPECT_EQ(second_half.get_future().get(), "later");
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 204u);
}

TEST(Proxy, ForwardsAChunkedRequestBodyChunked) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    // The zero chunk marks the end of the body, since a chunked request has no length to count.
    // The script then echoes the joined text, so a framing fault appears in the page's reply as
    // "(broken framing)".
    std::string body = peer.read_until("0\r\n\r\n");
    std::string answer = unchunk(body).value_or("(broken framing)");
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer);
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  client.send(server.head("POST /api/v1/tasks", "Transfer-Encoding: chunked||3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "abcde");
  EXPECT_EQ(header_in(supervisor.heads()[0], "transfer-encoding"), "chunked");
}

TEST(Proxy, ASupervisorThatAnswersBeforeReadingTheBodyDoesNotDeadlock) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    // Answers without reading any of the body, then holds the connection open until the proxy ends
    // it, so the upload has nowhere to drain to.
    peer.send("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 4\r\n\r\nnope");
    peer.sees_end();
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  const size_t size = 32 * 1024 * 1024;  // far more than the socket buffers hold
  client.send(server.head("POST /api/v1/tasks", "Content-Length: " + std::to_string(size) + "||"));
  // The send has to run beside the read: with nobody taking the body, it blocks once the buffers
  // are full, and a single thread would never get to the reply.
  std::thread sender([&] { client.send(std::string(size, 'x')); });
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413u);
  EXPECT_EQ(reply->body, "nope");
  // Part of the announced body was never taken, so the connection has no clean start for another
  // request and has to be closed.
  EXPECT_EQ(*reply->header("connection"), "close");
  EXPECT_TRUE(client.closed_within(10000));
  sender.join();
}

TEST(Proxy, ABrokenOrStalledBodyCutsTheReplyOffWithoutHoldingOthers) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    const std::string& head = peer.head();
    if (head.starts_with("GET /api/v1/quick ")) {
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      return;
    }
    // Sends 10 of 100 announced bytes. For the close target the script then simply returns, which
    // ends the connection early; for the stall target it stays open in silence.
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    if (head.starts_with("GET /api/v1/stall ")) peer.sees_end();  // stalls until the test ends
  });
  ProxyServer server(scripted(supervisor));

  RawClient closed(server.port());
  closed.send(server.head("GET /api/v1/close"));
  auto raw = closed.read_to_close();
  ASSERT_TRUE(raw);
  // The reply must stop at the last byte received. An error text added at this point would be
  // taken by the page for part of the body.
  EXPECT_TRUE(raw->ends_with("\r\n\r\n0123456789")) << *raw;

  // A bare socket is used because the reply never completes: the head and the ten bytes that did
  // arrive can be read without waiting for the other ninety.
  int stalled = connect_to(server.port());
  Peer stalled_page(stalled);
  std::string request = server.head("GET /api/v1/stall");
  ASSERT_EQ(::send(stalled, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(stalled_page.read_head());
  EXPECT_EQ(stalled_page.read_bytes(10), "0123456789");

  // Sent while the stalled reply is still open, so an answer here shows that a stuck transfer does
  // not keep other pages waiting.
  RawClient other(server.port());
  other.send(server.head("GET /api/v1/quick"));
  auto reply = other.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
  ::close(stalled);
}

TEST(Proxy, AnAnswerHeadThatDoesNotComeInTimeIs504ButStartedBodiesAndSlowUploadsRunOn) {
  // A stopped engine takes the connection and never answers: each wait
  // lasts until the shell ends its side, however long the test takes.
  auto stall = [](Peer& peer) {
    while (!peer.sees_end()) {
    }
  };
  ScriptedSupervisor supervisor([&](Peer& peer) {
    const std::string& head = peer.head();
    if (head.starts_with("GET /api/v1/stall ")) {
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
      stall(peer);
    } else if (head.starts_with("POST /api/v1/upload ")) {
      std::string body = peer.read_bytes(4);
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n" + body);
    } else {
      stall(peer);
    }
  });
  // Kept short so the test is quick. The waits below are multiples of it, so they stay longer than
  // the deadline if it is changed.
  const auto deadline = std::chrono::milliseconds(300);
  ProxyServer server(scripted(supervisor), nullptr, k_max_bridges, {}, deadline);

  RawClient image(server.port());
  image.send(server.head("GET /api/v1/artifacts/a1/content"));
  auto late = image.read_response();
  ASSERT_TRUE(late) << "a hung engine held the page's connection";
  EXPECT_EQ(late->status, 504u);
  EXPECT_EQ(nlohmann::json::parse(late->body)["error"], "supervisor_timeout");
  // The page's connection stays usable for the next request.
  image.send(server.head("GET /api/v1/artifacts/a2/content"));
  auto again = image.read_response();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 504u);

  // A body under way is not cut at the head's deadline.
  int stalled = connect_to(server.port());
  Peer stalled_page(stalled);
  std::string request = server.head("GET /api/v1/stall");
  ASSERT_EQ(::send(stalled, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(stalled_page.read_head());
  EXPECT_EQ(stalled_page.read_bytes(10), "0123456789");
  // A timeout is the wanted result: poll would also return for a closed or reset connection, so 0
  // after 900 ms means neither data nor an end came, at three times the head's deadline.
  pollfd p{stalled, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, static_cast<int>(deadline.count() * 3)), 0) << "the stalled body was cut off";
  ::close(stalled);

  // The wait counts from the end of the upload, however long that takes.
  RawClient uploader(server.port());
  // Half the body goes with the head, the rest after 600 ms, twice the deadline. If the clock
  // started with the request, the page would get a 504 instead of its echoed "abcd".
  uploader.send(server.head("POST /api/v1/upload", "Content-Length: 4||ab"));
  std::this_thread::sleep_for(deadline * 2);
  uploader.send("cd");
  auto uploaded = uploader.read_response();
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200u);
  EXPECT_EQ(uploaded->body, "abcd");
}

TEST(Proxy, SixtyFourMebibytesStreamBothWaysWithFlatMemory) {
  constexpr size_t k_size = 64 * 1024 * 1024;
  ScriptedSupervisor supervisor([&](Peer& peer) {
    if (!peer.head().starts_with("POST ")) {
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    // The script takes the whole upload before it answers, so the two directions run one after the
    // other and each is measured at its full 64 MiB.
    size_t got = 0;
    while (got < k_size) got += peer.read_bytes(std::min<size_t>(k_size - got, 1 << 20)).size();
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(k_size) + "\r\n\r\n");
    const std::string piece(1 << 20, 'y');
    for (size_t sent = 0; sent < k_size; sent += piece.size())
      if (!peer.send(piece)) return;
  });
  ProxyServer server(scripted(supervisor));
  {  // warm up the threads and allocators once
    RawClient warm(server.port());
    warm.send(server.head("GET /api/v1/health", "Connection: close"));
    (void)warm.read_to_close();
  }
  // Taken after the warm-up request, so the cost of first-time setup is not counted as streaming.
  // The peak covers the whole process, including the test's own 1 MiB pieces, so the limit below
  // leaves room for them.
  const size_t before = peak_memory_kib();

  // Both ends work in pieces of at most 1 MiB here; a client that gathered the whole reply would
  // itself raise the peak being measured.
  int fd = connect_to(server.port());
  std::thread sender([&] {
    std::string head = server.head("POST /api/v1/upload", "Content-Length: " + std::to_string(k_size));
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string piece(1 << 20, 'x');
    for (size_t sent = 0; sent < k_size; sent += piece.size())
      if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) return;
  });
  Peer page(fd);
  ASSERT_TRUE(page.read_head());
  EXPECT_EQ(header_in(page.head(), "content-length"), std::to_string(k_size));
  size_t got = 0;
  while (got < k_size) {
    size_t n = page.read_bytes(std::min<size_t>(k_size - got, 1 << 20)).size();
    // An empty read means that the stream ended early. Without the break the loop would spin for
    // ever; with it, the size check below reports how much came.
    if (n == 0) break;
    got += n;
  }
  // The sender still uses this descriptor, so it has to finish before the close.
  sender.join();
  ::close(fd);
  EXPECT_EQ(got, k_size);
  // Whole-body buffering of either direction would add 64 MiB or more.
  EXPECT_LT(peak_memory_kib() - before, 24u * 1024) << "peak before " << before << " KiB";
}

// Long answers of known length go socket to socket: every byte arrives in
// order, a whole one leaves the page's connection ready for its next
// request, and one that the Supervisor cuts short reaches the page as far
// as it came, then the connection closes.
TEST(Proxy, LongAnswersArriveByteForByteOrEndWhereTheSupervisorStopped) {
  // The odd 17 bytes keep the length from being a multiple of a round buffer size, so the last
  // read or write is a short one.
  constexpr size_t k_size = 3 * 1024 * 1024 + 17;
  std::string body(k_size, '\0');
  // Steps seven letters per byte and shifts by one more every 4093 bytes: the text starts "ahovc",
  // and byte 4093 is 'a' where the plain step would give 'z'. Without the shift the pattern would
  // repeat every 26 bytes, and a lost or doubled block of such a length could go unnoticed.
  for (size_t i = 0; i < k_size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  ScriptedSupervisor supervisor([&](Peer& peer) {
    if (peer.head().starts_with("GET /api/v1/quick ")) {
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      return;
    }
    // The cut answer announces the full 3145745 bytes but stops after 1572877, half rounded down
    // plus five.
    const bool cut = peer.head().starts_with("GET /api/v1/cut ");
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(k_size) + "\r\n\r\n");
    // Pieces of odd sizes, so reads and writes never line up.
    const size_t until = cut ? k_size / 2 + 5 : k_size;
    for (size_t at = 0; at < until;) {
      size_t n = std::min<size_t>(until - at, 100 * 1024 + 3);
      if (!peer.send(std::string_view(body).substr(at, n))) return;
      at += n;
    }
  });
  ProxyServer server(scripted(supervisor));

  RawClient whole(server.port());
  whole.send(server.head("GET /api/v1/whole"));
  auto reply = whole.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  ASSERT_EQ(reply->body.size(), k_size);
  // Compared as a bool so that a failure does not print megabytes of text.
  EXPECT_TRUE(reply->body == body) << "the bytes differ";
  // Goes out on the same connection: a byte too many or too few in the long answer would upset the
  // parsing of this short one.
  whole.send(server.head("GET /api/v1/quick"));
  auto next = whole.read_response();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "ok");

  RawClient cut(server.port());
  cut.send(server.head("GET /api/v1/cut"));
  auto raw = cut.read_to_close();
  ASSERT_TRUE(raw);
  const size_t head_end = raw->find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  const std::string_view got = std::string_view(*raw).substr(head_end + 4);
  // Checks that everything received before the break was passed on, not just that what came is
  // correct; a proxy that dropped its last buffer would fall short here.
  ASSERT_EQ(got.size(), k_size / 2 + 5);
  EXPECT_TRUE(got == std::string_view(body).substr(0, got.size())) << "the bytes differ";
}

TEST(Proxy, SandboxesTheRawContentOfAgentsAndNothingElse) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 200 OK\r\nContent-Security-Policy: default-src *\r\n"
              "X-Content-Type-Options: sniff-away\r\nContent-Length: 6\r\n\r\n<html>");
  });
  ProxyServer server(scripted(supervisor));
  // One request with the two header values the page must see. The script sends the same lax
  // headers for every target, so a difference between the cases comes from the proxy's choice by
  // path.
  struct Case {
    const char* target;
    const char* policy;
    const char* sniffing;
  };
  for (const Case& c : {Case{"/api/v1/artifacts/a1/content?download=1", "sandbox", "nosniff"},
                        Case{"/api/v1/tasks/t1/files.zip", "sandbox", "nosniff"},
                        Case{"/api/v1/chats/c1/file?name=x.html", "sandbox", "nosniff"},
                        Case{"/api/v1/tasks/t1", "default-src *", "sniff-away"}}) {
    RawClient client(server.port());
    client.send(server.head(std::string("GET ") + c.target));
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << c.target;
    EXPECT_EQ(*reply->header("content-security-policy"), c.policy) << c.target;
    EXPECT_EQ(*reply->header("x-content-type-options"), c.sniffing) << c.target;
    // The lookup above yields a single value, so a second policy header beside the right one would
    // go unseen. Each name that matches, in whatever case, adds one.
    size_t policies = 0;
    for (const auto& [name, value] : reply->headers)
      policies += boost::beast::iequals(name, "content-security-policy");
    EXPECT_EQ(policies, 1u) << c.target;
  }
}

TEST(Proxy, AnUpgradeElsewhereGoesAsAPlainRequestAndA101ThereIsABadGateway) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // Asks for an upgrade on a path other than the event stream. The proxy drops the upgrade headers
  // on the way up, so the script's 101 answers something nobody asked for and turns into a 502.
  client.send(server.head("GET /api/v1/tasks", "Connection: Upgrade|Upgrade: websocket"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 502u);
  EXPECT_EQ(reply->body, R"({"error":"bad_gateway","message":"The Supervisor switched protocols unasked"})");
  EXPECT_EQ(header_in(supervisor.heads()[0], "upgrade"), "(absent)");
  EXPECT_EQ(header_in(supervisor.heads()[0], "connection"), "close");
}

TEST(Proxy, SendsEveryPlainRequestUpWithConnectionCloseOnAFreshConnection) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // Whatever the page says about its own connection, the upward leg must look the same. The
  // request with close comes last because it ends the page's connection.
  for (std::string_view extra : {"", "Connection: keep-alive", "Connection: close, te|TE: trailers"}) {
    client.send(server.head("GET /api/v1/tasks", extra));
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << extra;
    EXPECT_EQ(reply->body, "ok");
    if (extra.find("close") != std::string_view::npos) break;
  }
  ASSERT_EQ(supervisor.heads().size(), 3u);
  // Holds the number of the connection that brought each request, so three different numbers mean
  // that none was used twice.
  const std::vector<size_t> carriers = supervisor.carriers();
  EXPECT_EQ(std::set<size_t>(carriers.begin(), carriers.end()).size(), 3u) << "a connection carried two";
  for (const std::string& up : supervisor.heads()) {
    EXPECT_EQ(header_in(up, "connection"), "close") << up;
    EXPECT_EQ(up.find("keep-alive"), std::string::npos) << up;
  }
}

// Waits (10 s at most) for what another thread does.
template <class Done>
bool soon(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // Asks once more after the loop, so a condition met during the last sleep still counts as
  // success.
  return done();
}

// A connection may be opened ahead of the request that uses it; it still
// carries that one request, and one opened for a Supervisor the discovery
// files no longer name (another port, or the same one read afresh) is not
// used.
TEST(Proxy, AConnectionOpenedAheadCarriesOneRequestForTheSupervisorItWasOpenedFor) {
  auto answer = [](Peer& peer) { peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); };
  ScriptedSupervisor first(answer);
  ScriptedSupervisor second(answer);
  ProxyServer server(scripted(first));
  RawClient client(server.port());  // one connection, so one loop
  // Yields 0 when no reply came, so a lost connection fails the comparison with 200 instead of
  // dereferencing nothing.
  auto get = [&] {
    client.send(server.head("GET /api/v1/tasks"));
    auto reply = client.read_response();
    return reply ? reply->status : 0u;
  };
  ASSERT_EQ(get(), 200u);
  ASSERT_EQ(get(), 200u);
  // After each request the next connection is opened; wait until the
  // Supervisor has it, so that it is one opened before the files change.
  soon([&] { return first.connections() >= 3; });
  // Connections are numbered from 0, so this count is the lowest number a later one can have. With
  // three opened, they are 0, 1 and 2, and the request after the change has to arrive on 3 or
  // higher.
  const size_t opened_before = first.connections();
  // The port is unchanged, so only the new reading can tell the proxy to give up the connection it
  // holds ready.
  server.upstream().set(SupervisorConnection{"127.0.0.1", first.port(), "real-token", 7});
  ASSERT_EQ(get(), 200u);
  ASSERT_EQ(first.carriers().size(), 3u);
  EXPECT_GE(first.carriers().back(), opened_before) << "went on a connection of the old reading";

  // Now the port changes as well: the request has to reach the second Supervisor, while the first
  // one's count stays at three.
  server.upstream().set(scripted(second));
  ASSERT_EQ(get(), 200u);
  EXPECT_EQ(second.heads().size(), 1u);
  EXPECT_EQ(first.heads().size(), 3u) << "went to the Supervisor the files no longer name";
  const std::vector<size_t> carriers = first.carriers();
  EXPECT_EQ(std::set<size_t>(carriers.begin(), carriers.end()).size(), carriers.size());
}

// A Supervisor may end a connection on which no request came (as an idle
// server does): the next request then goes on a connection of its own.
TEST(Proxy, AConnectionOpenedAheadThatTheSupervisorEndedIsNotUsed) {
  ScriptedSupervisor supervisor(
      [](Peer& peer) { peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); }, 300);
  ProxyServer server(scripted(supervisor));
  RawClient client(server.port());
  // Each round ends only after the Supervisor has closed one more connection that carried nothing,
  // so the second request is sent when the one opened ahead is already dead. It must still be
  // answered, without the page noticing.
  for (int round = 0; round < 2; ++round) {
    client.send(server.head("GET /api/v1/tasks"));
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << round;
    EXPECT_EQ(reply->status, 200u) << round;
    EXPECT_EQ(reply->body, "ok") << round;
    ASSERT_TRUE(soon([&] { return supervisor.closed_unused() > static_cast<size_t>(round); }))
        << "no connection was opened ahead";
  }
  // Two requests and two heads: none was lost on a dead connection or sent up twice.
  EXPECT_EQ(supervisor.heads().size(), 2u);
}

TEST(Proxy, NeverForwardsAPathWithDotSegments) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ProxyServer server(scripted(supervisor));
  // Covers plain and escaped spellings: %2e is a dot, %2f a slash and %5C a backslash, so "..%2fx"
  // turns into "../x" once decoded. Single dots and a trailing ".." are refused as well.
  for (const char* target : {"/api/v1/../x", "/api/v1/%2e%2e/x", "/api/v1/..%2fx", "/api/v1/.%2E/x",
                             "/api/v1/tasks/..", "/api/v1/./tasks", "/api/v1/%2E/tasks?x=1",
                             "/api/v1/a/..%5Cb"}) {
    RawClient client(server.port());
    client.send(server.head(std::string("GET ") + target));
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << target;
    EXPECT_EQ(reply->status, 400u) << target;
    EXPECT_EQ(reply->body, R"({"error":"bad_request","message":"Bad path"})") << target;
  }
  // Counts connections, not requests, so the refusal has to come before the proxy even dials the
  // Supervisor.
  EXPECT_EQ(supervisor.connections(), 0u) << "a path with dot segments reached the Supervisor";

  RawClient fine(server.port());
  // The counterpart: "a..b" and "..." are ordinary names, not dot segments, and "../x" stands in
  // the query, which is not part of the path. A plain search for ".." would wrongly refuse this.
  fine.send(server.head("GET /api/v1/files/a..b/...?path=../x"));
  auto reply = fine.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
}

}  // namespace
}  // namespace vantrel::server::testing
