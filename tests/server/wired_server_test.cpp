// Faults found by trying the running program from outside, through a raw
// socket against the real server wired to the shell's own discovery source
// and desktop host over a temporary home.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/server_adapters.hpp"
#include "server/proxy_harness.hpp"
#include "server/shell_fixture.hpp"
#include "supervisor/control.hpp"
#include "temp_dir.hpp"

namespace vantrel::server::testing {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The exact reply wherever the discovery files yield no usable Supervisor, compared byte for byte
// by the tests below.
constexpr const char* k_no_supervisor =
    R"({"error":"supervisor_unavailable","message":"No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve"})";

// Joins the real discovery and desktop code to scripted notifier, dialogs and opener, so a test
// can see which desktop actions a request caused. A Supervisor exists for this server only once
// announce has written its two files into the temporary home.
class WiredServer {
 public:
  WiredServer() {
    Result<Listener> listener = Listener::bind(0);
    if (!listener.ok()) throw std::runtime_error(listener.error());
    m_port = listener->port();
    // No launch plan is given; the tests present their Supervisors through the discovery files
    // instead.
    auto control = SupervisorControl::create(m_home.path(), std::nullopt);
    auto state = std::make_shared<ServerState>(build_server_state(
        m_port, make_upstream_source(m_home.path()), std::make_shared<NoAssets>(),
        make_desktop_host(control), std::make_shared<Session>(m_port)));
    // The scripted parts go in before the state is stored as const and before the server coroutine
    // starts, so no request can meet the real ones.
    state->notifier = notifier;
    state->dialogs = dialogs;
    state->window_opener = opener;
    m_state = state;
    boost::asio::co_spawn(m_loops.loop(0),
                          run_server(std::move(*listener), m_state, m_pool.get_executor(), m_loops),
                          boost::asio::detached);
  }
  ~WiredServer() {
    m_loops.stop();
    m_pool.join();
  }
  WiredServer(const WiredServer&) = delete;
  WiredServer& operator=(const WiredServer&) = delete;

  uint16_t port() const { return m_port; }
  fs::path home_file(std::string_view name) const { return m_home.path() / name; }

  // Builds the request text without sending it, so that a test can hold several requests open at
  // once. The length is counted from the view, so NUL bytes in the body are counted and sent too.
  std::string request(std::string_view method, std::string_view path, std::string_view body = "",
                      bool with_cookie = true) const {
    std::string raw = fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n", method, path, m_port);
    if (with_cookie)
      raw += fmt::format("Cookie: {}={}\r\n", m_state->session->cookie_name(),
                         m_state->session->secret());
    if (method != "GET") raw += fmt::format("Content-Length: {}\r\n", body.size());
    return raw + "\r\n" + std::string(body);
  }
  RawResponse send(std::string_view method, std::string_view path, std::string_view body = "",
                   bool with_cookie = true) {
    // A new connection for every call, so no call depends on what an earlier one left on its
    // socket.
    RawClient client(m_port);
    client.send(request(method, path, body, with_cookie));
    std::optional<RawResponse> reply = client.read_response();
    if (!reply) throw std::runtime_error(fmt::format("no reply to {} {}", method, path));
    return *reply;
  }

  // As a starting Supervisor writes its files: whole new files renamed into
  // place, dated a minute back so that only a change of file counts.
  void announce(uint16_t port, const std::string& token) {
    // Names this test process as the Supervisor, because a record whose process has ended counts
    // as no Supervisor. The doubled braces are fmt's way to write single ones.
    write_aged(
        "supervisor.json",
        fmt::format(R"({{"url":"http://127.0.0.1:{}","pid":{},"version":"1"}})", port, ::getpid()));
    // The file ends in a line break, yet the restart test expects exactly "Bearer token-one", so
    // the break must not reach the header.
    write_aged("token", token + "\n");
  }

  std::shared_ptr<ScriptedNotifier> notifier = std::make_shared<ScriptedNotifier>();
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<ScriptedOpener> opener = std::make_shared<ScriptedOpener>();

 private:
  void write_aged(std::string_view name, const std::string& text) {
    const fs::path temp = home_file(std::string(name) + ".new");
    // The stream is a temporary, closed at the end of this statement. Were it still open, a later
    // flush would set a new modification time over the old one set below.
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    // Files changed just now are read on every call. Sixty seconds back puts them past that, so
    // the server has to notice the replacement itself.
    timespec old{::time(nullptr) - 60, 0};
    timespec times[2] = {old, old};
    ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
    // Comes last, so the file appears under its real name complete and already aged. Being a new
    // file, it has another inode than the one it replaces.
    fs::rename(temp, home_file(name));
  }

  // Declared before the loops and the pool, and so destroyed after them: the home outlasts the
  // threads that read it.
  TempDir m_home;
  EventLoops m_loops{2};
  boost::asio::thread_pool m_pool{2};
  std::shared_ptr<const ServerState> m_state;
  uint16_t m_port = 0;
};

// A port nothing listens on (bound, then let go).
uint16_t closed_port() {
  ScriptedSupervisor gone([](Peer&) {});
  return gone.port();
}

struct PipeCase {
  // Becomes part of the test's name, where GoogleTest allows only letters, digits and underscores;
  // "supervisor.json" with its dot would not do.
  const char* label;
  const char* pipe;  // the discovery file that is a named pipe; the other is valid
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.label; }

class NamedPipeAtADiscoveryFile : public ::testing::TestWithParam<PipeCase> {};

TEST_P(NamedPipeAtADiscoveryFile, NeitherFreezesTheServerNorCountsAsASupervisor) {
  WiredServer server;
  // Both files start out valid, so the pipe put in place of one of them is the only reason to find
  // no Supervisor.
  server.announce(closed_port(), "t");
  fs::remove(server.home_file(GetParam().pipe));
  // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
  // does here. A plain open in the server would therefore never return.
  ASSERT_EQ(::mkfifo(server.home_file(GetParam().pipe).c_str(), 0600), 0);

  // More API calls at once than the server has threads: had any of them
  // waited on the pipe, the rest and the request after them would hang.
  std::vector<std::unique_ptr<RawClient>> calls;
  for (int i = 0; i < 4; ++i) {
    calls.push_back(std::make_unique<RawClient>(server.port()));
    calls.back()->send(server.request("GET", "/api/v1/tasks"));
  }
  // Asked for before any of the four replies is read. Without the cookie it is answered 401 and
  // needs no Supervisor, so an answer shows that the server still serves others.
  RawResponse page = server.send("GET", "/", "", /*with_cookie=*/false);
  EXPECT_EQ(page.status, 401u);
  for (auto& call : calls) {
    std::optional<RawResponse> reply = call->read_response();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503u);
    EXPECT_EQ(reply->body, k_no_supervisor);
  }

  RawResponse status = server.send("GET", "/__vantrel/shell/supervisor");
  EXPECT_EQ(status.status, 200u);
  EXPECT_NE(status.body.find(R"("state":"stopped")"), std::string::npos) << status.body;
  // The open endpoint also needs the Supervisor's address and must meet the same pipe without
  // hanging.
  RawResponse file = server.send("POST", "/__vantrel/shell/open",
                                 R"({"path":"/api/v1/tasks/t1/files.zip","name":"files.zip"})");
  EXPECT_EQ(file.status, 503u);
  EXPECT_EQ(file.body, k_no_supervisor);
}

INSTANTIATE_TEST_SUITE_P(Files, NamedPipeAtADiscoveryFile,
                         ::testing::Values(PipeCase{"record", "supervisor.json"},
                                           PipeCase{"token", "token"}),
                         [](const auto& row) { return std::string(row.param.label); });

// Two scripted Supervisors listen throughout, so a request sent to the old port would still get
// its 200. Only the recorded request heads show which of them was asked, and with which token.
TEST(DiscoveryThroughTheServer, TheRequestAfterARestartGoesToTheNewPortWithTheNewToken) {
  auto answer = [](Peer& peer) { peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); };
  ScriptedSupervisor first(answer);
  ScriptedSupervisor second(answer);
  WiredServer server;

  server.announce(first.port(), "token-one");
  // Twice, so that the server has already used the first Supervisor's connection details again
  // before they change.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(server.send("GET", "/api/v1/tasks").status, 200u);
  server.announce(second.port(), "token-two");
  EXPECT_EQ(server.send("GET", "/api/v1/tasks").status, 200u);

  // Asserted before the heads are looked at: exactly two requests went to the first, and none
  // followed after the change. The same check on the second makes heads()[0] valid.
  ASSERT_EQ(first.heads().size(), 2u);
  for (const std::string& head : first.heads())
    EXPECT_EQ(header_in(head, "authorization"), "Bearer token-one");
  ASSERT_EQ(second.heads().size(), 1u);
  EXPECT_EQ(header_in(second.heads()[0], "authorization"), "Bearer token-two");
}

// Each endpoint that reads a body, with a body its strict reader must refuse
// although a reader of C strings would stop before the bad bytes.
struct BodyCase {
  const char* label;
  const char* method;
  const char* path;
  // A std::string, so that + can join it to pieces that contain NUL bytes.
  std::string good;  // a body the endpoint takes
  // Inserted into the expected JSON as it stands, so quotes must already be escaped here, as in
  // the keep_running row.
  const char* refusal;
};

const std::vector<BodyCase>& body_cases() {
  // Built on the first call, so the table is ready whenever GoogleTest asks for the parameters,
  // whatever the order of static initialization.
  static const std::vector<BodyCase> cases = {
      {"keep_running", "PUT", "/__vantrel/shell/keep-running", R"({"keepRunning":true})",
       R"(Send { \"keepRunning\": true or false })"},
      {"notify", "POST", "/__vantrel/shell/notify", R"({"title":"Done"})",
       "Expected {title, body}"},
      {"window", "POST", "/__vantrel/shell/window", R"({"kind":"chat","id":"abc"})",
       "Expected {kind: chat|task, id, x?, y?, width?, height?}"},
      {"last_state", "PUT", "/__vantrel/shell/last-state", R"({"tasks":[]})", "not JSON"},
      {"pick_folder", "POST", "/__vantrel/shell/pick-folder", R"({"title":"Here"})",
       "Expected {title}"},
      {"save", "POST", "/__vantrel/shell/save",
       R"({"path":"/api/v1/tasks/t1/files.zip","name":"f.zip"})", "Expected {path, name}"},
      {"open", "POST", "/__vantrel/shell/open",
       R"({"path":"/api/v1/tasks/t1/files.zip","name":"f.zip"})", "Expected {path, name}"},
  };
  return cases;
}

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.label; }

class BodyBytes : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyBytes, ANulByteOrAByteOrderMarkRefusesTheBodyAndNothingHappens) {
  const BodyCase& c = GetParam();
  // The s suffix keeps what follows a NUL: "\0junk"s has five characters, where a char pointer
  // would add none. With {"title":"Done"}, 16 bytes long, the second variant sends 17.
  const std::string bad_bodies[] = {
      c.good + "\0junk"s, c.good + "\0"s, c.good + " \0 "s, "\xEF\xBB\xBF" + c.good,
      c.good + "\x0c",  // form feed: white space to some, not to JSON
  };
  WiredServer server;
  for (const std::string& body : bad_bodies) {
    RawResponse got = server.send(c.method, c.path, body);
    // PrintToString escapes the NUL and the other unprintable bytes, so the message shows which
    // variant failed.
    EXPECT_EQ(got.status, 400u) << ::testing::PrintToString(body);
    EXPECT_EQ(got.body, fmt::format(R"({{"error":"bad_request","message":"{}"}})", c.refusal))
        << ::testing::PrintToString(body);
  }
  // One server took all the variants, so these checks cover every refused body: no notification,
  // window or dialog, and neither file in the home.
  EXPECT_TRUE(server.notifier->log.calls().empty());
  EXPECT_TRUE(server.opener->log.calls().empty());
  EXPECT_TRUE(server.dialogs->log.calls().empty());
  EXPECT_FALSE(fs::exists(server.home_file("desktop-last-state.json")));
  EXPECT_FALSE(fs::exists(server.home_file("desktop.json")));

  // The same body without the bad bytes is taken (past the parser, at least:
  // save and open then find no Supervisor).
  RawResponse good = server.send(c.method, c.path, c.good);
  // Guards against an endpoint that passes the loop by refusing everything. Only 400 is ruled out,
  // because the endpoints answer a good body differently.
  EXPECT_NE(good.status, 400u) << good.body;
}

// Names each test after its label, so the labels must be unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(Endpoints, BodyBytes, ::testing::ValuesIn(body_cases()),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace vantrel::server::testing
