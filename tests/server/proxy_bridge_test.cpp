// The event stream through the shell: the handshake as the Supervisor sees
// it, bytes both ways (also those that came with the handshake), and the
// close of either side reaching the other.

#include <gtest/gtest.h>

#include "server/proxy_harness.hpp"

namespace vantrel::server::testing {
namespace {

// The caller has to close the returned descriptor, since Peer works on it without closing it.
int connect_page(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
  return fd;
}

constexpr std::string_view k_switching =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Protocol: vantrel.v1\r\n\r\n";

// Header lines joined by "|", the form ProxyServer::head takes. The vantrel-token.via-proxy item
// is there to be dropped on the way to the Supervisor.
const std::string k_upgrade =
    "Connection: Upgrade|Upgrade: websocket|Sec-WebSocket-Version: 13|"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==|Sec-WebSocket-Protocol: vantrel.v1, vantrel-token.via-proxy";

// Echoes what it reads with a prefix; its first frame rides in the same
// write as the 101.
void echoing_supervisor(Peer& peer, std::string& first_read) {
  peer.send(std::string(k_switching) + "hello");
  // Takes the five bytes the page sent with its handshake before the loop starts, or they would be
  // echoed in fours.
  first_read = peer.read_bytes(5);
  for (;;) {
    std::string got = peer.read_bytes(4);
    if (got.size() < 4) return;  // the page went away
    if (!peer.send("echo:" + got)) return;
  }
}

TEST(EventBridge, RelaysBothWaysIncludingBytesThatCameWithTheHandshake) {
  // Declared before the supervisor, whose destructor joins the script threads that write it. The
  // test reads it after "echo:ping" has arrived, which the script sends later than this write.
  std::string first_read;
  ScriptedSupervisor supervisor([&](Peer& peer) { echoing_supervisor(peer, first_read); });
  ProxyServer server(scripted(supervisor, "real-token"));
  int fd = connect_page(server.port());
  Peer page(fd);
  // The page's first bytes arrive together with its handshake.
  ASSERT_TRUE(page.send(server.head("GET /api/v1/events?since=3", k_upgrade) + "early"));
  ASSERT_TRUE(page.read_head());
  EXPECT_EQ(page.head(), k_switching);
  EXPECT_EQ(page.read_bytes(5), "hello");
  ASSERT_TRUE(page.send("ping"));
  EXPECT_EQ(page.read_bytes(9), "echo:ping");
  EXPECT_EQ(first_read, "early");

  // The head as it left the shell: the token item is gone from the subprotocols, the page's cookie
  // is removed and the Supervisor's own token is put in.
  const std::string up = supervisor.heads().at(0);
  EXPECT_TRUE(up.starts_with("GET /api/v1/events?since=3 HTTP/1.1\r\n")) << up;
  EXPECT_EQ(header_in(up, "sec-websocket-protocol"), "vantrel.v1");
  EXPECT_EQ(header_in(up, "authorization"), "Bearer real-token");
  EXPECT_EQ(header_in(up, "connection"), "Upgrade");
  EXPECT_EQ(header_in(up, "upgrade"), "websocket");
  EXPECT_EQ(header_in(up, "cookie"), "(absent)");

  // The page ends its side: the Supervisor sees the end and closes, which
  // closes the page's socket.
  ::shutdown(fd, SHUT_WR);
  EXPECT_TRUE(page.sees_end());
  ::close(fd);
}

TEST(EventBridge, TheSupervisorClosingClosesThePage) {
  // The script returns right after sending, and the harness then ends the write side; "bye" has to
  // be passed on before the page's socket closes.
  ScriptedSupervisor supervisor([](Peer& peer) { peer.send(std::string(k_switching) + "bye"); });
  ProxyServer server(scripted(supervisor));
  int fd = connect_page(server.port());
  Peer page(fd);
  ASSERT_TRUE(page.send(server.head("GET /api/v1/events", k_upgrade)));
  ASSERT_TRUE(page.read_head());
  EXPECT_EQ(page.read_bytes(3), "bye");
  EXPECT_TRUE(page.sees_end());
  ::close(fd);
}

TEST(EventBridge, ARefusedHandshakeReachesThePageAsTheSupervisorSentIt) {
  ScriptedSupervisor supervisor([](Peer& peer) {
    peer.send("HTTP/1.1 401 Unauthorized\r\nContent-Length: 6\r\n\r\nno way");
  });
  ProxyServer server(scripted(supervisor));
  RawClient page(server.port());
  page.send(server.head("GET /api/v1/events", k_upgrade));
  auto reply = page.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401u);
  EXPECT_EQ(reply->body, "no way");
}

TEST(EventBridge, OpenStreamsHaveACapOfTheirOwnAndARefusedOneGetsA503BeforeTheUpgrade) {
  ScriptedSupervisor supervisor([&](Peer& peer) {
    std::string first_read;
    echoing_supervisor(peer, first_read);
  });
  // The last argument lowers the cap to two bridges.
  ProxyServer server(scripted(supervisor), nullptr, 2);
  // Peer leaves the descriptor open, so the stream outlives the lambda. Waiting for "hello" proves
  // that the bridge is running, and so holds its place, before the next one is tried.
  auto open_stream = [&](int& fd) {
    fd = connect_page(server.port());
    Peer page(fd);
    if (!page.send(server.head("GET /api/v1/events", k_upgrade)) || !page.read_head()) return false;
    return page.head() == k_switching && page.read_bytes(5) == "hello";
  };
  int first = -1;
  int second = -1;
  ASSERT_TRUE(open_stream(first));
  ASSERT_TRUE(open_stream(second));

  RawClient refused(server.port());
  refused.send(server.head("GET /api/v1/events", k_upgrade));
  auto reply = refused.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  EXPECT_EQ(reply->body,
            R"({"error":"too_many_streams","message":"Too many event streams are open"})");
  EXPECT_EQ(*reply->header("connection"), "close");
  EXPECT_EQ(refused.read_to_close(), std::optional<std::string>(""));
  EXPECT_EQ(supervisor.connections(), 2u) << "the refused stream reached the Supervisor";

  // Plain requests still reach the Supervisor while the streams are at their cap.
  RawClient plain(server.port());
  plain.send(server.head("GET /api/v1/tasks"));
  // The script answers with its 101 whatever was asked, so the check is that a reply comes at all;
  // the third head shows that the request reached the Supervisor.
  ASSERT_TRUE(plain.read_response());
  EXPECT_EQ(supervisor.heads().size(), 3u);

  // A stream that ends gives its place back once its bridge has closed.
  ::shutdown(first, SHUT_WR);
  EXPECT_TRUE(Peer(first).sees_end());
  ::close(first);
  int third = -1;
  bool reopened = false;
  // The page may see the end of its socket before the place is free, so a refused attempt is
  // repeated after 20 ms, for up to ten seconds.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !reopened && std::chrono::steady_clock::now() < until;) {
    if (third >= 0) ::close(third);
    reopened = open_stream(third);
    if (!reopened) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(reopened);
  ::close(second);
  if (third >= 0) ::close(third);
}

TEST(EventBridge, WithASupervisorThatCannotBeReachedTheAnswerIsAnEmpty503) {
  // Finds a port with no listener: the kernel picks a free one for port 0, getsockname reads it
  // back into a, and closing the probe gives it up, so a connect there is refused.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(probe);
  ProxyServer server(SupervisorConnection{"127.0.0.1", ntohs(a.sin_port), "t"});
  RawClient page(server.port());
  page.send(server.head("GET /api/v1/events", k_upgrade));
  auto reply = page.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503u);
  // The body is empty, unlike the JSON sent at the stream cap, so the two causes of a 503 can be
  // told apart.
  EXPECT_EQ(reply->body, "");
  EXPECT_EQ(*reply->header("connection"), "close");
}

}  // namespace
}  // namespace vantrel::server::testing
