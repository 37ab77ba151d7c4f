// Saving and opening task files: what is fetched from the Supervisor, where
// the bytes land and with which modes, and every refusal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/use_future.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "server/proxy_harness.hpp"
#include "server/task_files.hpp"
#include "temp_dir.hpp"
#include "util/files.hpp"

namespace vantrel::server::testing {
namespace {

namespace fs = std::filesystem;

// Plays the user in these tests: `chosen` and `save_error` set what a save answers, while
// `suggested_name` and `opened` keep what the server passed in. The mutex covers only the calls;
// the tests set and read the fields without it, so they must do that before a request starts or
// after its reply has come back.
class FakeDialogs final : public FileDialogs {
 public:
  Result<std::optional<std::string>> save_file(std::string_view suggested) override {
    std::lock_guard lock(m_mutex);
    suggested_name = std::string(suggested);
    // The name is recorded before either answer is given, so a `suggested_name` that is still
    // empty tells a test that no save dialog was reached. An error wins over a choice.
    if (save_error) return fail(*save_error);
    return chosen;
  }
  Status open_path(std::string_view path) override {
    std::lock_guard lock(m_mutex);
    opened.emplace_back(path);
    return {};
  }
  Result<std::optional<std::string>> pick_folder(std::string_view) override {
    return std::optional<std::string>();
  }

  // Nothing here means that the user cancelled, which is an ok result and not an error.
  std::optional<std::string> chosen;
  std::optional<std::string> save_error;
  std::string suggested_name;
  std::vector<std::string> opened;

 private:
  std::mutex m_mutex;
};

struct Answer {
  unsigned status;
  std::string body;
};

// Runs one request through the handler with no socket or server: the coroutine runs on a local
// io_context, and the pool lends it one more thread. Calls share nothing but `state`, so files on
// disk and recorded dialogs carry over from one call to the next.
Answer call(const ServerState& state, TaskFileAction action, std::string body,
            const char* method = "POST") {
  boost::asio::io_context io;
  boost::asio::thread_pool pool(1);
  RequestHead head;
  head.method_string(method);
  // The target is the same for both actions; `action` is what selects saving or opening here.
  head.target("/__vantrel/shell/open");
  head.version(11);
  BufferedBody request_body(body);
  Request request{head, request_body, pool.get_executor(), nullptr};
  auto reply = boost::asio::co_spawn(io, save_or_open_task_file(state, request, action),
                                     boost::asio::use_future);
  // run() returns once the coroutine has finished, so the get() below has its result ready, or
  // rethrows what the coroutine threw. The pool is joined first, so its thread is done before the
  // locals of this function go away.
  io.run();
  pool.join();
  Reply r = reply.get();
  return {r.status, r.body};
}

// A Supervisor that answers every fetch with `reply`.
std::function<void(Peer&)> answering(std::string reply) {
  // The lambda owns the text because it runs after this function has returned, and it sends the
  // same bytes at each call.
  return [reply = std::move(reply)](Peer& peer) { peer.send(reply); };
}

// Points TMPDIR at a directory of the test's own, so the folders made by opening files can be
// found and counted apart from anything else on the machine. The variable belongs to the whole
// process, hence the restore in TearDown.
class TaskFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (old) m_old_tmpdir = old;
    ::setenv("TMPDIR", m_tmp.path().c_str(), 1);
  }
  void TearDown() override {
    // An empty optional means that the variable was not set before, so it is removed again and not
    // set to an empty text.
    if (m_old_tmpdir) ::setenv("TMPDIR", m_old_tmpdir->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  // No `upstream` stands for a shell without a Supervisor. The dialogs are taken from `m_dialogs`
  // at this moment, so a test that wants none must clear that field before calling.
  ServerState state_for(std::optional<SupervisorConnection> upstream) {
    ServerState state = build_server_state(1, std::make_shared<FixedUpstream>(std::move(upstream)),
                                           std::make_shared<NoAssets>(),
                                           std::make_shared<IdleDesktop>(), std::make_shared<Session>(1));
    state.dialogs = m_dialogs;
    return state;
  }
  std::vector<fs::path> open_folders() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(m_tmp.path()))
      if (entry.path().filename().string().starts_with("vantrel-open-")) out.push_back(entry.path());
    return out;
  }
  TempDir m_tmp;
  std::optional<std::string> m_old_tmpdir;
  std::shared_ptr<FakeDialogs> m_dialogs = std::make_shared<FakeDialogs>();
};

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Keeps the permission bits along with setuid, setgid and sticky, and drops the file type. For a
  // missing file the zeroed struct gives 0, which fails the comparisons with 0700 and 0600.
  return st.st_mode & 07777;
}

TEST_F(TaskFiles, OpenFetchesThePathWithTheTokenIntoAFreshPrivateFolderEachTime) {
  ScriptedSupervisor supervisor(answering("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nPK\x03\x04"));
  ServerState state = state_for(scripted(supervisor, "real-token"));
  // The query has to reach the Supervisor unchanged, while the name loses its "../" and keeps its
  // space: the file is expected as "t1 files.zip" inside the new folder.
  const std::string body = R"({"path": "/api/v1/tasks/t1/files.zip?v=2", "name": "../t1 files.zip"})";
  for (int i = 0; i < 2; ++i) {
    Answer answer = call(state, TaskFileAction::open, body);
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.body, R"({"opened":true})");
  }
  const std::string up = supervisor.heads().at(0);
  EXPECT_TRUE(up.starts_with("GET /api/v1/tasks/t1/files.zip?v=2 HTTP/1.1\r\n")) << up;
  // Host names the Supervisor's own address and port, and the token is added by the server: the
  // request built in call() carries neither.
  EXPECT_EQ(header_in(up, "host"), "127.0.0.1:" + std::to_string(supervisor.port()));
  EXPECT_EQ(header_in(up, "authorization"), "Bearer real-token");

  std::vector<fs::path> folders = open_folders();
  ASSERT_EQ(folders.size(), 2u);
  ASSERT_EQ(m_dialogs->opened.size(), 2u);
  for (const fs::path& folder : folders) {
    EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex("vantrel-open-[0-9a-f]{16}")));
    EXPECT_EQ(mode_of(folder), 0700u);
    fs::path file = folder / "t1 files.zip";
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(read_file_limited(file, 100).value(), std::string("PK\x03\x04"));
  }
  // Both files have the same name, so only separate folders keep the second copy from overwriting
  // the first.
  EXPECT_NE(m_dialogs->opened[0], m_dialogs->opened[1]);
}

TEST_F(TaskFiles, SaveWritesWhereTheUserChoseOrNothingWhenCancelled) {
  ScriptedSupervisor supervisor(answering("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
  ServerState state = state_for(scripted(supervisor));
  // The array form [path, name] is accepted as well as the object form that the other tests send.
  // The colon in the name becomes "_" in the suggestion, so "a:b.txt" is offered as "a_b.txt".
  const std::string body = R"(["/api/v1/artifacts/a1/content?download=1", "a:b.txt"])";
  const fs::path target = m_tmp.path() / "chosen.txt";

  m_dialogs->chosen = target.string();
  Answer saved = call(state, TaskFileAction::save, body);
  EXPECT_EQ(saved.status, 200u);
  EXPECT_EQ(saved.body, nlohmann::json({{"saved", target.string()}}).dump());
  EXPECT_EQ(m_dialogs->suggested_name, "a_b.txt");
  EXPECT_EQ(read_file_limited(target, 100).value(), "abc");

  m_dialogs->chosen = std::nullopt;
  const fs::path untouched = m_tmp.path() / "chosen.txt";
  Answer cancelled = call(state, TaskFileAction::save, body);
  EXPECT_EQ(cancelled.body, R"({"saved":null})");
  EXPECT_EQ(read_file_limited(untouched, 100).value(), "abc");

  // A folder where the file should go: the write fails and says so.
  fs::create_directory(m_tmp.path() / "taken");
  // The fetch and the dialog both succeed here, so the 500 comes from the write alone. The message
  // does not repeat the path.
  m_dialogs->chosen = (m_tmp.path() / "taken").string();
  Answer failed = call(state, TaskFileAction::save, body);
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body,
            R"({"error":"files_failed","message":"The file could not be written there"})");
}

TEST_F(TaskFiles, RefusesBadRequestsAndPassesTheFetchStatusOn) {
  // The path picks the answer. The huge one declares 629145601 bytes, one more than 600 MiB (600 *
  // 1024 * 1024 = 629145600), and sends none of them, so the refusal has to come from the declared
  // length. The last literal is split after \x7f because the E of ELF would otherwise be read as
  // another hex digit.
  ScriptedSupervisor supervisor([](Peer& peer) {
    const std::string& head = peer.head();
    if (head.find("/missing/") != std::string::npos)
      peer.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    else if (head.find("/huge/") != std::string::npos)
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 629145601\r\n\r\n");
    else
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n\x7f" "ELF..");
  });
  ServerState state = state_for(scripted(supervisor));
  const auto error = [](const char* code, const char* message) {
    // A braced list of pairs that each start with a string becomes an object, here
    // {"error":code,"message":message}.
    return nlohmann::ordered_json({{"error", code}, {"message", message}}).dump();
  };
  struct Case {
    const char* what;
    TaskFileAction action;
    std::string body;
    unsigned status;
    std::string reply;
  };
  // In the raw strings \r\n is still a JSON escape, so the path holds a real line break only once
  // the body is parsed. The 5000 spaces are no JSON either, yet the answer is 413, so the size is
  // judged before the text. The name "notes" gives nothing away, so that refusal rests on the
  // fetched ELF bytes.
  const std::vector<Case> cases{
      {"not a record", TaskFileAction::save, R"({"path": "/api/v1/tasks/t/files.zip"})", 400,
       error("bad_request", "Expected {path, name}")},
      {"extra key", TaskFileAction::save, R"({"path": "x", "name": "y", "z": 1})", 400,
       error("bad_request", "Expected {path, name}")},
      {"not a task file", TaskFileAction::save, R"({"path": "/api/v1/tasks/t/files", "name": "y"})",
       400, error("bad_request", "That path is not a file of a task")},
      {"header in the query", TaskFileAction::save,
       R"({"path": "/api/v1/tasks/t/files.zip?a\r\nX: y", "name": "y"})", 400,
       error("bad_request", "Bad path")},
      {"too large a request", TaskFileAction::save, std::string(5000, ' '), 413,
       error("too_large", "A request names a path and a file name")},
      {"the Supervisor's 404", TaskFileAction::save,
       R"({"path": "/api/v1/artifacts/missing/content", "name": "y"})", 404,
       error("fetch_failed", "The file could not be read")},
      {"over the cap", TaskFileAction::save, R"({"path": "/api/v1/artifacts/huge/content", "name": "y"})",
       413, error("fetch_failed", "The file could not be read")},
      {"a program by its name", TaskFileAction::open,
       R"({"path": "/api/v1/artifacts/a/content", "name": "setup.sh"})", 400,
       error("bad_request", "This type of file could run as a program, so it is not opened; save it instead")},
      {"a program by its bytes", TaskFileAction::open,
       R"({"path": "/api/v1/artifacts/a/content", "name": "notes"})", 400,
       error("bad_request", "This type of file could run as a program, so it is not opened; save it instead")},
  };
  for (const Case& c : cases) {
    Answer answer = call(state, c.action, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(answer.body, c.reply) << c.what;
  }
  // The empty body would be refused too, so 405 shows that the method is judged first.
  EXPECT_EQ(call(state, TaskFileAction::save, "", "GET").status, 405u);
  EXPECT_TRUE(open_folders().empty());
}

// Uses a real ProxyServer over sockets, with both fetch deadlines cut to 300 ms, because the point
// is what other connections get while one fetch hangs.
TEST_F(TaskFiles, ASupervisorThatStopsAnsweringIsCutAtTheDeadlineAndOthersAreStillServed) {
  using namespace std::chrono_literals;
  // A stopped engine still accepts and takes the request, then sends nothing
  // more: no answer head, or half a body.
  struct Case {
    const char* what;
    std::string sent_before_stalling;
  };
  // The second case declares 100 bytes and sends 4, so the head is complete and the wait happens
  // inside the body.
  const std::vector<Case> cases{
      {"no answer head", ""},
      {"a stalled body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nPK\x03\x04"},
  };
  const std::string body = R"({"path": "/api/v1/tasks/t1/files.zip", "name": "t1.zip"})";
  for (const Case& c : cases) {
    // Declared before the Supervisor and the server, so both are destroyed first and the script
    // cannot touch a dead promise. A promise takes one value only: the quick request must return
    // before set_value(), or the second call would throw.
    std::promise<void> fetching;
    std::promise<void> let_go;
    ScriptedSupervisor supervisor([&](Peer& peer) {
      if (peer.head().starts_with("GET /api/v1/quick ")) {
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        return;
      }
      peer.send(c.sent_before_stalling);
      fetching.set_value();
      if (peer.sees_end()) let_go.set_value();
    });
    ProxyServer server(scripted(supervisor), m_dialogs, k_max_bridges, FetchDeadlines{300ms, 300ms});
    RawClient page(server.port());
    page.send(server.head("POST /__vantrel/shell/save",
                          "Content-Type: application/json|Content-Length: " + std::to_string(body.size()) +
                              "||" + body));
    // The second client waits until the first fetch has reached its stall; asked earlier, it could
    // be served before anything hangs and the test would prove nothing.
    ASSERT_EQ(fetching.get_future().wait_for(10s), std::future_status::ready) << c.what;

    RawClient other(server.port());
    other.send(server.head("GET /api/v1/quick"));
    auto quick = other.read_response();
    ASSERT_TRUE(quick) << c.what;
    EXPECT_EQ(quick->body, "ok") << c.what;

    // Both cases end in 504, even the one where the Supervisor had already answered 200, so its
    // status is not passed on before the body is whole.
    auto cut = page.read_response();
    ASSERT_TRUE(cut) << c.what;
    EXPECT_EQ(cut->status, 504u) << c.what;
    EXPECT_EQ(cut->body, R"({"error":"fetch_failed","message":"The file could not be read"})") << c.what;
    // The Supervisor's connection is let go, and no dialog was shown.
    EXPECT_EQ(let_go.get_future().wait_for(10s), std::future_status::ready) << c.what;
    EXPECT_EQ(m_dialogs->suggested_name, "") << c.what;
  }
}

// Each request lacks dialogs and a Supervisor, so the order of the checks decides: "/x" gets 400
// for its path, and only a valid path gets as far as the 503.
TEST_F(TaskFiles, WithoutDialogsOrSupervisorTheBadPathIsRefusedFirst) {
  m_dialogs = nullptr;
  ServerState state = state_for(std::nullopt);
  EXPECT_EQ(call(state, TaskFileAction::save, R"({"path": "/x", "name": "y"})").status, 400u);
  Answer answer = call(state, TaskFileAction::save, R"({"path": "/api/v1/tasks/t/files.zip", "name": "y"})");
  EXPECT_EQ(answer.status, 503u);
  EXPECT_EQ(answer.body, R"({"error":"files_unavailable","message":"This shell cannot save or open files"})");
}

// A folder goes only if its name fits exactly, both it and its file are old, and nothing holds the
// file open. Each kept folder breaks one of these rules. `now` is passed in, so ages are set by
// timestamps and need no waiting.
TEST(StaleOpenFolders, RemovesOnlyOldUnusedFoldersOfEarlierRuns) {
  using namespace std::chrono_literals;
  TempDir base;
  const fs::file_time_type now = fs::file_time_type::clock::now();
  auto folder = [&](const std::string& name, fs::file_time_type folder_changed,
                    fs::file_time_type file_changed) {
    fs::create_directory(base.path() / name);
    std::ofstream(base.path() / name / "report.pdf") << "%PDF";
    // The folder's time must be set last, because creating the file inside it updates that time.
    fs::last_write_time(base.path() / name / "report.pdf", file_changed);
    fs::last_write_time(base.path() / name, folder_changed);
  };
  const std::string old_a = "vantrel-open-0123456789abcdef";
  const std::string old_b = "vantrel-open-fedcba9876543210";
  const std::string young = "vantrel-open-00000000000000aa";
  const std::string edited = "vantrel-open-00000000000000bb";
  const std::string held = "vantrel-open-00000000000000cc";
  folder(old_a, now - 48h, now - 48h);
  // The youngest folder to go changed 25 hours ago, and a change 2 hours ago is enough to keep
  // one, so the age limit lies between the two.
  folder(old_b, now - 25h, now - 30h);
  folder(young, now - 1h, now - 1h);
  folder(edited, now - 48h, now - 2h);  // the application saved into it
  folder(held, now - 48h, now - 48h);
  // In turn: upper-case digits, 15 digits, 17 digits and another prefix. All are 48 hours old, so
  // only the name keeps them.
  for (const char* other : {"vantrel-open-0123456789ABCDEF", "vantrel-open-0123456789abcde",
                            "vantrel-open-0123456789abcdef0", "vantrel-tray-abcdef"})
    folder(other, now - 48h, now - 48h);
  fs::create_directory_symlink(base.path() / old_a, base.path() / "vantrel-open-1111111111111111");
  // An open descriptor, even in this same process, has to count as use of the folder.
  int open_file = ::open((base.path() / held / "report.pdf").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(open_file, 0);

  EXPECT_EQ(remove_stale_open_folders(base.path(), now), 2u);
  ::close(open_file);
  EXPECT_FALSE(fs::exists(base.path() / old_a));
  EXPECT_FALSE(fs::exists(base.path() / old_b));
  for (const std::string& kept : {young, edited, held})
    EXPECT_TRUE(fs::exists(base.path() / kept / "report.pdf")) << kept;
  for (const char* other : {"vantrel-open-0123456789ABCDEF", "vantrel-open-0123456789abcde",
                            "vantrel-open-0123456789abcdef0", "vantrel-tray-abcdef"})
    EXPECT_TRUE(fs::exists(base.path() / other)) << other;
  // The link's target is gone by now and exists() would follow the link and say false, so the link
  // itself is tested.
  EXPECT_TRUE(fs::is_symlink(base.path() / "vantrel-open-1111111111111111"));

  // Once nothing holds it, the held folder goes too.
  EXPECT_EQ(remove_stale_open_folders(base.path(), now), 1u);
  EXPECT_FALSE(fs::exists(base.path() / held));
}

}  // namespace
}  // namespace vantrel::server::testing
