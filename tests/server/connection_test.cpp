// The listener and the connection loop through raw sockets: what is
// accepted where, what a child process inherits, keep-alive, early replies
// and the limits.

#include <fcntl.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <latch>
#include <thread>

#include "server/raw_client.hpp"
#include "server/test_server.hpp"

namespace vantrel::server::testing {
namespace {

// Turns a missing header into the text "(absent)" instead of dereferencing null. A test can then
// compare without a null check, and can also demand absence, as the idle keep-alive test does for
// "connection".
std::string header_of(const RawResponse& reply, const char* name) {
  const std::string* value = reply.header(name);
  return value ? *value : "(absent)";
}

// Builds a request in the notation http_request takes, where "|" separates lines and "||" ends the
// head. `rest` is glued straight onto the cookie value, so it has to begin with "|";
// "|Content-Length: 2||{}" adds one header and a two-byte body.
std::string with_cookie(const TestServer& server, const std::string& line, const std::string& rest = "") {
  return http_request(line + "|Host: 127.0.0.1:" + std::to_string(server.port()) +
                      "|Cookie: " + server.cookie() + rest);
}

TEST(Listener, AcceptsOnTheIpv4LoopbackAddressOnly) {
  TestServer server;
  EXPECT_EQ(RawClient::try_connect(server.port(), "127.0.0.1"), 0);
  EXPECT_NE(RawClient::try_connect(server.port(), "127.0.0.2"), 0);
  EXPECT_NE(RawClient::try_connect(server.port(), "::1"), 0);
}

TEST(Listener, HandsNoSocketToAChildProcess) {
  TestServer server;
  RawClient client(server.port());
  client.send(with_cookie(server, "GET / HTTP/1.1"));
  ASSERT_TRUE(client.read_response());  // the connection is accepted and open
  // popen runs a shell whose child inherits each descriptor not marked close-on-exec. The server
  // and the client share this process, so a leaked listener, accepted connection or client socket
  // would be listed as "socket:[...]".
  FILE* child = ::popen("ls -l /proc/self/fd", "r");
  ASSERT_NE(child, nullptr);
  std::string listing;
  char line[512];
  while (std::fgets(line, sizeof line, child)) listing += line;
  ::pclose(child);
  // Guards the next check: if ls failed, the empty listing would hold no "socket:" either and the
  // test would pass without testing anything. The listing names the /proc directory that ls itself
  // has open.
  EXPECT_NE(listing.find("/proc/"), std::string::npos) << "listing ran";
  EXPECT_EQ(listing.find("socket:"), std::string::npos) << listing;
}

TEST(SpawnServer, LogsTheBaseUrlAndServes) {
  Result<Listener> listener = Listener::bind(0);
  ASSERT_TRUE(listener.ok());
  // Binding to port 0 leaves the choice to the system, and the state, the URL and the client all
  // need the real number. It is read here because the listener is moved into spawn_server later.
  const uint16_t port = listener->port();
  auto state = fake_state(port, std::make_shared<EmbeddedAssetSource>(server_fixture_asset_table()),
                          nullptr);
  EventLoops loops(2);
  boost::asio::thread_pool pool(1);
  auto url = base_url(port);
  ASSERT_TRUE(url.ok());
  ::testing::internal::CaptureStderr();
  // The capture is read in the very next statement, so the log line has to be written before
  // spawn_server returns, not later from one of the loops.
  spawn_server(loops, std::move(*listener), state, pool.get_executor(), *url);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] serving the UI on http://127.0.0.1:" + std::to_string(port) + "/\n");
  {
    // The inner scope closes this client before the loops are stopped. There is no TestServer here
    // for with_cookie to ask, so the cookie is put together from the session that fake_state made.
    RawClient client(port);
    client.send(http_request("GET / HTTP/1.1|Host: 127.0.0.1|Cookie: " + state->session->cookie_name() +
                             "=" + state->session->secret()));
    auto reply = client.read_response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200u);
  }
  loops.stop();
  pool.join();
}

TEST(SessionLink, AdmitsOnceAndSetsTheCookieForEveryPath) {
  TestServer server;
  const std::string host = "|Host: 127.0.0.1:" + std::to_string(server.port());
  // The link is used directly as the request target. The requests below share one client, so
  // neither the 303 nor the 403 may close the connection, or the next read would fail.
  std::string link = new_session_link(server.session());

  RawClient client(server.port());
  client.send(http_request("GET " + link + " HTTP/1.1" + host));
  auto redirect = client.read_response();
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 303u);
  EXPECT_EQ(redirect->body, "");
  // An ASSERT rather than an EXPECT, because the lines below index the headers by position and
  // would read past the end of a shorter list.
  ASSERT_EQ(redirect->headers.size(), 4u);
  EXPECT_EQ(redirect->headers[0], std::make_pair(std::string("location"), std::string("/")));
  EXPECT_EQ(redirect->headers[1], std::make_pair(std::string("cache-control"), std::string("no-store")));
  EXPECT_EQ(redirect->headers[2].first, "set-cookie");
  const std::string& set_cookie = redirect->headers[2].second;
  EXPECT_EQ(set_cookie, server.cookie() + "; Path=/; HttpOnly; SameSite=Strict");

  // The raw client keeps no cookies, so the name=value pair is cut out of Set-Cookie by hand:
  // everything before the first ";" goes back, and Path, HttpOnly and SameSite stay behind.
  client.send(http_request("GET /assets/index-Ab12Cd34.js HTTP/1.1" + host + "|Cookie: " +
                           set_cookie.substr(0, set_cookie.find(';'))));
  auto page = client.read_response();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200u);

  // Sent without the cookie, so that the answer rests on the spent link alone and not on the
  // session it opened.
  client.send(http_request("GET " + link + " HTTP/1.1" + host));
  auto again = client.read_response();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403u);
  EXPECT_EQ(again->body,
            R"({"error":"forbidden","message":"This link has already been used. Reopen the Vantrel window."})");

  // Any method redeems a fresh link.
  client.send(http_request("POST " + new_session_link(server.session()) + " HTTP/1.1" + host +
                           "|Content-Length: 0"));
  auto posted = client.read_response();
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303u);
}

TEST(SessionLink, GivesExactlyOneRedirectToParallelRedemptions) {
  TestServer server;
  const std::string request = http_request("GET " + new_session_link(server.session()) +
                                           " HTTP/1.1|Host: 127.0.0.1");
  constexpr int k_clients = 16;
  // Each thread connects first and then waits here, so the sixteen sends start together and not as
  // fast as the threads can connect. The main thread does not take part in the count; it just
  // joins.
  std::latch start(k_clients);
  // Sized before the threads start and not resized afterwards, so each thread can write its own
  // element without a lock. The joins come before the counting. A client without a reply stores 0,
  // which fits neither count: 1 redirect plus 15 refusals must make up the 16.
  std::vector<unsigned> statuses(k_clients);
  std::vector<std::thread> threads;
  for (int i = 0; i < k_clients; ++i) {
    threads.emplace_back([&, i] {
      RawClient client(server.port());
      start.arrive_and_wait();
      client.send(request);
      auto reply = client.read_response();
      statuses[static_cast<size_t>(i)] = reply ? reply->status : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 303u), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 403u), k_clients - 1);
}

TEST(Connection, AnswersPipelinedRequestsInOrderAndHeadWithoutABody) {
  TestServer server;
  RawClient client(server.port());
  client.send(with_cookie(server, "HEAD / HTTP/1.1") + with_cookie(server, "GET /notes.txt HTTP/1.1") +
              with_cookie(server, "GET / HTTP/1.1"));
  // The argument says that this answers a HEAD: content-length is present but no body follows.
  // Read as an ordinary reply, it would swallow the start of the notes reply as its body.
  auto head = client.read_response(true);
  auto notes = client.read_response();
  auto page = client.read_response();
  ASSERT_TRUE(head && notes && page);
  EXPECT_EQ(head->status, 200u);
  // The HEAD reply has no body to measure, so its length is checked against the body of the GET
  // for the same path, the third reply on this connection.
  EXPECT_EQ(header_of(*head, "content-length"), std::to_string(page->body.size()));
  EXPECT_EQ(header_of(*notes, "content-type"), "text/plain");
  EXPECT_EQ(head->headers, page->headers);
  EXPECT_TRUE(page->body.starts_with("<!doctype html>"));
  EXPECT_TRUE(client.silent_for(50)) << "the connection stays open";
}

// One stored body for every path, compressed here, with the plain length it claims.
class StoredAssets final : public AssetSource {
 public:
  // Brotli's size argument works both ways: it goes in as the room available and comes back as the
  // bytes written. The buffer is therefore first grown to the worst-case size and then cut to the
  // real one, or padding would follow the compressed stream.
  StoredAssets(const std::string& plain, uint64_t claimed) : m_claimed(claimed) {
    size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    m_stored.resize(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          reinterpret_cast<const uint8_t*>(plain.data()), &size,
                          reinterpret_cast<uint8_t*>(m_stored.data()));
    m_stored.resize(size);
  }
  // The path is ignored. The claimed length travels apart from the stored bytes, which lets a test
  // make the two disagree.
  std::optional<Asset> get(std::string_view) override {
    return Asset{{}, "text/javascript", m_stored, m_claimed};
  }

 private:
  std::string m_stored;
  uint64_t m_claimed;
};

TEST(Connection, SendsAStoredBodyDecodedPieceByPieceAndEndsOneThatBreaksItsLength) {
  // Several pieces of the writer's buffer, and text that does not repeat.
  std::string plain;
  for (int i = 0; plain.size() < 300 * 1024; ++i) plain += "line " + std::to_string(i * 7919) + ";\n";
  {
    TestServer server({}, std::make_shared<StoredAssets>(plain, plain.size()));
    RawClient client(server.port());
    client.send(with_cookie(server, "GET /assets/a.js HTTP/1.1") +
                with_cookie(server, "HEAD /assets/a.js HTTP/1.1"));
    auto reply = client.read_response();
    auto head = client.read_response(true);
    ASSERT_TRUE(reply && head);
    EXPECT_EQ(header_of(*reply, "content-length"), std::to_string(plain.size()));
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two strings of 300
    // KiB.
    EXPECT_TRUE(reply->body == plain) << "sent " << reply->body.size() << " of " << plain.size();
    EXPECT_EQ(head->headers, reply->headers);
  }
  // A body longer or shorter than it claims is never passed off as whole.
  for (uint64_t claimed : {plain.size() - 1, plain.size() + 1}) {
    // With a claim one byte too high, the connection ends before the promised length arrives. With
    // one byte too low, the first claimed bytes would look like a complete reply to the client, so
    // the server has to break off before sending that many.
    TestServer server({}, std::make_shared<StoredAssets>(plain, claimed));
    RawClient client(server.port());
    client.send(with_cookie(server, "GET /assets/a.js HTTP/1.1"));
    EXPECT_FALSE(client.read_response()) << claimed;
  }
}

TEST(Connection, ClosesAfterAReplySentBeforeTheBodyWasRead) {
  struct Case {
    const char* label;
    std::string first;  // sent with the session cookie
    unsigned status;
  };
  // Even the 200 replies must close: the body was left unread, and on a connection kept open its
  // bytes would be taken for the next request head. The last row shows the danger, since its
  // four-byte body "GET " would run straight into the request behind it.
  const Case cases[] = {
      {"asset refusal", "POST / HTTP/1.1|Content-Length: 10||0123456789", 405},
      {"oversized settings",
       "POST /__vantrel/shell/update/settings HTTP/1.1|Content-Length: 5000||" + std::string(5000, 'x'), 413},
      {"action that takes no body", "POST /__vantrel/shell/update/check HTTP/1.1|Content-Length: 3||abc", 200},
      {"body on a GET", "GET / HTTP/1.1|Content-Length: 4||GET ", 200},
  };
  for (const Case& c : cases) {
    TestServer server;
    RawClient client(server.port());
    std::string first = c.first;
    // The body stands at the end of the string, so Host and Cookie cannot be appended. They go in
    // at the first "|", directly after the request line: "POST / HTTP/1.1" + "|Host...|Cookie..."
    // + "|Content-Length: 10||0123456789".
    first.insert(first.find('|'), "|Host: 127.0.0.1|Cookie: " + server.cookie());
    // The second request rides right behind the unread body.
    client.send(http_request(first) + with_cookie(server, "GET /notes.txt HTTP/1.1"));
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << c.label;
    EXPECT_EQ(reply->status, c.status) << c.label;
    EXPECT_EQ(header_of(*reply, "connection"), "close") << c.label;
    // An empty string means that the connection closed with no more bytes, so the pipelined second
    // request got no answer.
    EXPECT_EQ(client.read_to_close(), std::optional<std::string>("")) << c.label << ": answered again";
  }
}

TEST(Connection, SendsContinueBeforeReadingABodyThatAsksForIt) {
  TestServer server;
  RawClient client(server.port());
  client.send(with_cookie(server, "POST /__vantrel/shell/update/settings HTTP/1.1",
                          "|Expect: 100-continue|Content-Length: 2"));
  auto interim = client.read_response();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100u);
  // The body is held back until the 100 has been read. A server that waited for the body before
  // sending it would leave both sides waiting.
  client.send("{}");
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  // Read after the reply has arrived, by which time the fake's settings() has stored the body.
  EXPECT_EQ(server.updates().settings_body, "{}");
}

TEST(Limits, RefusesARequestHeadOverSixteenKibibytes) {
  TestServer server;
  RawClient fits(server.port());
  // The padding is 15360 bytes, which leaves 1024 for the request line, Host and Cookie under the
  // limit of 16384. Below, the padding alone is 16384 bytes, so any other line takes the head
  // over.
  fits.send(with_cookie(server, "GET / HTTP/1.1", "|X-Pad: " + std::string(15 * 1024, 'a')));
  auto ok = fits.read_response();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200u);

  RawClient large(server.port());
  large.send(with_cookie(server, "GET / HTTP/1.1", "|X-Pad: " + std::string(16 * 1024, 'a')));
  auto refused = large.read_response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 431u);
  EXPECT_EQ(refused->body, R"({"error":"too_large","message":"The request head is too large"})");
  EXPECT_EQ(large.read_to_close(), std::optional<std::string>(""));
}

TEST(Limits, AnswersASlowHeadWith408AndClosesASilentConnection) {
  Limits limits;
  limits.head_timeout = std::chrono::milliseconds(200);
  TestServer server(limits);

  RawClient slow(server.port());
  // The blank line that ends a head is missing, so the server has part of a request and answers
  // 408 at the timeout. The silent client further down sends nothing and must be closed without a
  // single byte.
  slow.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  auto reply = slow.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 408u);
  EXPECT_EQ(reply->body, R"({"error":"bad_request","message":"The request head did not arrive in time"})");
  EXPECT_EQ(slow.read_to_close(), std::optional<std::string>(""));

  RawClient silent(server.port());
  EXPECT_EQ(silent.read_to_close(), std::optional<std::string>(""));
}

TEST(Limits, ClosesAnIdleKeepAliveConnection) {
  Limits limits;
  limits.idle_timeout = std::chrono::milliseconds(200);
  TestServer server(limits);
  RawClient client(server.port());
  client.send(with_cookie(server, "GET /notes.txt HTTP/1.1"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  // No "connection" header means that the reply did not announce a close, so the close read next
  // comes from the idle timeout and not from this request.
  EXPECT_EQ(header_of(*reply, "connection"), "(absent)");
  EXPECT_EQ(client.read_to_close(), std::optional<std::string>(""));
}

// A settings upload whose body has not all arrived: once the endpoint has
// asked for the body (100 Continue), the connection holds a request.
bool start_unfinished_upload(const TestServer& server, RawClient& client) {
  // Two bytes are announced and one is sent; the caller completes the upload with "}". Waiting for
  // the 100 matters: it proves that the server has accepted the connection and begun the request,
  // which a successful connect alone does not show.
  client.send(with_cookie(server, "POST /__vantrel/shell/update/settings HTTP/1.1",
                          "|Expect: 100-continue|Content-Length: 2"));
  auto interim = client.read_response();
  // Reports failure through the result because GoogleTest's ASSERT macros can be used only in
  // functions that return void.
  if (!interim || interim->status != 100) return false;
  client.send("{");
  return true;
}

TEST(Limits, MakesFurtherAcceptsWaitWhileEveryConnectionHoldsARequest) {
  Limits limits;
  limits.max_connections = 2;
  TestServer server(limits);
  // Held by pointer so that reset() can close this one connection in the middle of the test. That
  // frees one of the two places, and the third client's request, sent long before, is then
  // answered.
  auto first = std::make_unique<RawClient>(server.port());
  ASSERT_TRUE(start_unfinished_upload(server, *first));
  RawClient second(server.port());
  ASSERT_TRUE(start_unfinished_upload(server, second));
  RawClient third(server.port());  // the kernel queues it; the server does not take it yet
  third.send(with_cookie(server, "GET /notes.txt HTTP/1.1"));
  EXPECT_TRUE(third.silent_for(300));

  first.reset();
  auto reply = third.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  second.send("}");
  auto uploaded = second.read_response();
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200u) << "the waiting request was never closed";
}

TEST(Limits, ClosesTheOldestConnectionsWithoutARequestStrangersFirstToAdmitNewOnes) {
  Limits limits;
  limits.max_connections = 4;
  TestServer server(limits);
  // Answered, then left open and idle.
  auto answered = [&](RawClient& client, bool with_session) {
    const std::string line = "GET /notes.txt HTTP/1.1";
    client.send(with_session
                    ? with_cookie(server, line)
                    : http_request(line + "|Host: 127.0.0.1:" + std::to_string(server.port())));
    auto reply = client.read_response();
    return reply && reply->status == (with_session ? 200u : 401u) && client.silent_for(100);
  };

  // Connecting order is age order, and these four fill the cap: app, partial_head, stranger,
  // uploading. Each later client pushes one out: the fifth the stranger, the sixth partial_head,
  // the seventh app. The upload outlives all three because it holds a request.
  RawClient app(server.port());
  ASSERT_TRUE(answered(app, true));
  RawClient partial_head(server.port());
  partial_head.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  RawClient stranger(server.port());
  ASSERT_TRUE(answered(stranger, false));
  RawClient uploading(server.port());
  ASSERT_TRUE(start_unfinished_upload(server, uploading));

  // Full: a stranger's idle connection goes first, before an older head and
  // the app's older idle connection.
  RawClient fifth(server.port());
  ASSERT_TRUE(answered(fifth, true));
  // The close may reach the client a little after the newcomer's reply, so it gets up to two
  // seconds. The checks that follow confirm that the other candidates were spared.
  EXPECT_TRUE(stranger.closed_within(2000));
  EXPECT_TRUE(app.silent_for(100));
  EXPECT_TRUE(partial_head.silent_for(100));

  // A stranger's unfinished head goes before the app's idle connections.
  RawClient sixth(server.port());
  ASSERT_TRUE(answered(sixth, true));
  EXPECT_TRUE(partial_head.closed_within(2000));
  EXPECT_TRUE(app.silent_for(100));

  // Only the app's idle connections left to close: the oldest one goes.
  RawClient seventh(server.port());
  ASSERT_TRUE(answered(seventh, true));
  EXPECT_TRUE(app.closed_within(2000));
  EXPECT_TRUE(fifth.silent_for(100));

  uploading.send("}");
  auto uploaded = uploading.read_response();
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200u) << "a connection holding a request was closed";
}

TEST(Limits, AnswersARequestAtOnceBehind560IdleAndSlowConnections) {
  TestServer server;
  // Half the crowd (280) sends a single "G", an unfinished head, and the other half sends nothing.
  // The pointers keep every socket open until the test ends, so the request below competes with
  // whatever the server still holds.
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 560; ++i) {
    crowd.push_back(std::make_unique<RawClient>(server.port()));
    if (i % 2 == 0) crowd.back()->send("G");
  }
  RawClient page(server.port());
  page.send(with_cookie(server, "GET /notes.txt HTTP/1.1"));
  auto reply = page.read_response();  // within the client's safety deadline
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
}

// A client that pipelines requests and never reads a reply: a small receive
// buffer, and as many requests as the sockets take without blocking.
class Flood {
 public:
  // The receive buffer is shrunk before connecting, since the window offered to the peer is
  // settled during the handshake. Non-blocking mode is set after it, so connect can simply wait
  // while the sends cannot hang once the buffers are full.
  Flood(uint16_t port, const std::string& request, size_t count) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::runtime_error("no socket");
    int small = 4096;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("no connection");
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += request;
    for (size_t at = 0; at < bytes.size();) {
      // send may take part of the data, so `at` moves by what was accepted, and the last request
      // may be cut in the middle. MSG_NOSIGNAL turns a connection closed by the server into an
      // error that ends the loop; without it SIGPIPE would kill the test process.
      ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;  // the server has stopped reading
      at += static_cast<size_t>(n);
    }
  }
  ~Flood() { ::close(m_fd); }
  // The object owns the descriptor, and a copy would close the same number twice.
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

 private:
  int m_fd = -1;
};

TEST(Limits, AnswersARequestWhileEveryConnectionFloodsPipelinedRequestsWithoutReading) {
  Limits limits;
  limits.max_connections = 8;
  // Long enough that only the cap can make room while the test runs.
  limits.write_timeout = std::chrono::minutes(10);
  TestServer server(limits);
  // Twelve floods meet a cap of eight, so the server is already over its limit when the page
  // connects. Replies that nobody reads block the writers, and the place for the page has to come
  // from closing such a connection.
  std::vector<std::unique_ptr<Flood>> flood;
  for (size_t i = 0; i < limits.max_connections + 4; ++i)
    flood.push_back(std::make_unique<Flood>(server.port(), with_cookie(server, "GET / HTTP/1.1"), 12000));

  RawClient page(server.port());
  page.send(with_cookie(server, "GET /notes.txt HTTP/1.1"));
  auto reply = page.read_response();  // within the client's safety deadline
  ASSERT_TRUE(reply) << "not answered while the flood is connected";
  EXPECT_EQ(reply->status, 200u);
  EXPECT_EQ(flood.size(), limits.max_connections + 4);
}

TEST(Limits, GivesHeadsLessTimeWhileMoreThanHalfTheCapIsOpen) {
  Limits limits;
  limits.max_connections = 4;
  limits.loaded_head_timeout = std::chrono::milliseconds(200);
  TestServer server(limits);
  RawClient slow(server.port());
  RawClient second(server.port());
  slow.send("GET / HTTP/1.1\r\n");
  second.send("GET / HTTP/1.1\r\n");
  // Half of the cap of four is two, and two is not more than half, so the short limit must not
  // apply yet. The wait of 600 ms is three times that limit.
  EXPECT_TRUE(slow.silent_for(600)) << "two of four open is not loaded";

  RawClient third(server.port());
  third.send("GET / HTTP/1.1\r\n");
  // The third connection makes it three of four. The shorter limit also reaches the two heads
  // begun earlier, which is why all three clients get a 408.
  for (RawClient* client : {&slow, &second, &third}) {
    auto reply = client->read_response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 408u);
  }
}

TEST(Framing, RefusesATransferCodingOtherThanChunkedAndClosesTheConnection) {
  struct Case {
    const char* codings;  // header lines, "|" between them
    unsigned status;
  };
  // 400 is for a list that is wrong in itself: chunked followed by something else, chunked twice,
  // or no coding named. 501 is for a coding the server does not support, which includes identity
  // and chunked with a parameter.
  const Case cases[] = {
      {"Transfer-Encoding: chunked, identity", 400},
      {"Transfer-Encoding: chunked|Transfer-Encoding: identity", 400},
      {"Transfer-Encoding: chunked, chunked", 400},
      {"Transfer-Encoding: identity", 501},
      {"Transfer-Encoding: gzip, chunked", 501},
      {"Transfer-Encoding: chunked;ext=1", 501},
      {"Transfer-Encoding: ,", 400},
  };
  for (const Case& c : cases) {
    TestServer server;
    RawClient client(server.port());
    // The body is itself a whole request: it must never be answered.
    const std::string hidden = with_cookie(server, "GET /notes.txt HTTP/1.1");
    client.send(with_cookie(server, "POST /__vantrel/shell/update/settings HTTP/1.1",
                            "|" + std::string(c.codings)) +
                hidden);
    auto reply = client.read_response();
    ASSERT_TRUE(reply) << c.codings;
    EXPECT_EQ(reply->status, c.status) << c.codings;
    EXPECT_EQ(header_of(*reply, "connection"), "close") << c.codings;
    EXPECT_EQ(client.read_to_close(), std::optional<std::string>("")) << c.codings << ": answered again";
    // The endpoint saw no body either: the fake's text is still the empty string it started with.
    EXPECT_EQ(server.updates().settings_body, "") << c.codings;
  }
}

TEST(Framing, RefusesRepeatedOrListedLengthsAndHostsWithABadPortBeforeReadingTheBody) {
  struct Case {
    const char* what;
    std::string host;     // the Host value
    const char* lengths;  // Content-Length lines, "|" between them
  };
  // Equal lengths agree on the value and are still refused, because repetition alone is enough.
  // Each row breaks one thing, either the host or the lengths.
  const Case cases[] = {
      {"a list of equal lengths", "127.0.0.1", "Content-Length: 2, 2"},
      {"two equal length lines", "127.0.0.1", "Content-Length: 2|Content-Length: 2"},
      {"a port that is no number", "127.0.0.1:abc", "Content-Length: 2"},
      {"a port above 65535", "127.0.0.1:99999", "Content-Length: 2"},
      {"a port that hides another host", "127.0.0.1:P@evil.example", "Content-Length: 2"},
      {"a port that hides a path", "127.0.0.1:P/x", "Content-Length: 2"},
  };
  for (const Case& c : cases) {
    // Adds the row's label to any failure further down in this pass, so the checks need not repeat
    // it.
    SCOPED_TRACE(c.what);
    TestServer server;
    RawClient client(server.port());
    client.send(http_request("POST /__vantrel/shell/update/settings HTTP/1.1|Host: " + c.host +
                             "|Cookie: " + server.cookie() + "|" + c.lengths + "||{}") +
                with_cookie(server, "GET /notes.txt HTTP/1.1"));
    auto reply = client.read_response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400u);
    EXPECT_EQ(header_of(*reply, "connection"), "close");
    EXPECT_EQ(client.read_to_close(), std::optional<std::string>("")) << "answered again";
    EXPECT_EQ(server.updates().settings_body, "") << "the body was read";
  }
  // The same request, well framed, is taken.
  TestServer server;
  RawClient client(server.port());
  client.send(with_cookie(server, "POST /__vantrel/shell/update/settings HTTP/1.1",
                          "|Content-Length: 2||{}"));
  auto reply = client.read_response();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200u);
  EXPECT_EQ(server.updates().settings_body, "{}");
}

TEST(Framing, TakesAChunkedBodyAndKeepsTheConnection) {
  TestServer server;
  RawClient client(server.port());
  // The coding's name is matched without regard to case. Two chunks of one byte, "{" and "}", must
  // be joined into "{}". The zero chunk and the blank line after it have to be consumed as well,
  // or the GET behind them would not start at a request line.
  client.send(with_cookie(server, "POST /__vantrel/shell/update/settings HTTP/1.1",
                          "|Transfer-Encoding: Chunked||1\r\n{\r\n1\r\n}\r\n0\r\n\r\n") +
              with_cookie(server, "GET /notes.txt HTTP/1.1"));
  auto settings = client.read_response();
  auto notes = client.read_response();
  ASSERT_TRUE(settings && notes);
  EXPECT_EQ(settings->status, 200u);
  EXPECT_EQ(server.updates().settings_body, "{}");
  EXPECT_EQ(notes->status, 200u);
}

}  // namespace
}  // namespace vantrel::server::testing
