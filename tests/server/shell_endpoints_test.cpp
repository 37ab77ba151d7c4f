// The shell endpoints through the real server: methods, body limits, error
// codes, missing capabilities and the exact reply bodies.

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "conversations/spec.hpp"
#include "server/shell_fixture.hpp"

namespace vantrel::server::testing {
namespace {

using Calls = std::vector<std::string>;

constexpr const char* k_405 = R"({"error":"method_not_allowed","message":"Method not allowed"})";

// total must be at least json.size(): the subtraction is unsigned, so a smaller total would wrap
// to a huge count. For the 14 bytes of {"title": "T"} and a total of 8192 it adds 8178 spaces.
std::string padded_object(std::string_view json, size_t total) {
  // JSON white space after the value makes any size without changing it.
  return std::string(json) + std::string(total - json.size(), ' ');
}

// Captures what the server writes to standard error while a request runs.
struct Stderr {
  // GoogleTest allows one capture of standard error at a time, so each object must be followed by
  // one take() before the next is made. The capture covers the whole process, which is how lines
  // written by the server's threads reach the test.
  Stderr() { ::testing::internal::CaptureStderr(); }
  // This ends the capture and gives the text written since the constructor. It is called after the
  // reply has arrived, so the tests also rely on the server writing its line before it answers.
  std::string take() { return ::testing::internal::GetCapturedStderr(); }
};

// A handler that ran before the method check would show up in one of two ways: the reply would
// wait for the declared body, or a fake would have a call in its log. An unknown method such as
// BREW gets the same answer as the known ones.
TEST(ShellEndpoints, AnswerMethodsTheyDoNotTakeWith405BeforeAnyBodyOrCall) {
  struct Case {
    const char* method;
    const char* path;
  };
  const Case cases[] = {
      {"POST", "/__vantrel/shell/supervisor"},      {"HEAD", "/__vantrel/shell/supervisor"},
      {"PUT", "/__vantrel/shell/supervisor"},       {"GET", "/__vantrel/shell/supervisor/start"},
      {"GET", "/__vantrel/shell/notify"},           {"PUT", "/__vantrel/shell/notify"},
      {"GET", "/__vantrel/shell/window"},           {"DELETE", "/__vantrel/shell/window"},
      {"GET", "/__vantrel/shell/pick-folder"},      {"HEAD", "/__vantrel/shell/pick-folder"},
      {"POST", "/__vantrel/shell/last-state"},      {"HEAD", "/__vantrel/shell/last-state"},
      {"PATCH", "/__vantrel/shell/last-state"},     {"POST", "/__vantrel/shell/keep-running"},
      {"DELETE", "/__vantrel/shell/keep-running"},  {"HEAD", "/__vantrel/shell/keep-running"},
      {"OPTIONS", "/__vantrel/shell/keep-running"}, {"BREW", "/__vantrel/shell/notify"},
      {"GET", "/__vantrel/shell/log"},              {"PUT", "/__vantrel/shell/log"},
  };
  ShellServer server;
  for (const Case& c : cases) {
    // A declared body that never comes: the answer must not wait for it.
    RawClient client(server.port());
    // The fixture's own Content-Length is switched off so that the one inserted next is the only
    // one in the request.
    std::string head = server.request(c.method, c.path, "", false);
    // The head ends in two CRLF pairs; inserting two bytes before its end puts the header after
    // the last header line and before the blank line that closes the head.
    head.insert(head.size() - 2, "Content-Length: 4000\r\n");
    client.send(head);
    // A reply to HEAD has no body even if its headers announce a length, so the client is told
    // about the method and the body check below is skipped.
    std::optional<RawResponse> reply = client.read_response(std::string_view(c.method) == "HEAD");
    std::string label = std::string(c.method) + " " + c.path;
    ASSERT_TRUE(reply) << label;
    EXPECT_EQ(reply->status, 405u) << label;
    if (std::string_view(c.method) != "HEAD") {
      EXPECT_EQ(reply->body, k_405) << label;
    }
  }
  // The rows share one server, so these logs cover all the requests at once. Four empty logs mean
  // that no refused method reached a capability.
  EXPECT_EQ(server.desktop->log.calls(), Calls{});
  EXPECT_EQ(server.notifier->log.calls(), Calls{});
  EXPECT_EQ(server.dialogs->log.calls(), Calls{});
  EXPECT_EQ(server.opener->log.calls(), Calls{});
}

TEST(SupervisorEndpoints, AnswerTheStatusInItsOwnMemberOrder) {
  ShellServer server;
  // ordered_json keeps members in the order they were added, while nlohmann::json would sort them
  // by name and put "attached" first. The exact comparison of the body depends on that order.
  nlohmann::ordered_json status;
  status["state"] = "failed";
  status["ownedByApp"] = true;
  status["home"] = "/home/u/.vantrel";
  status["canStart"] = true;
  status["error"] = "exited with code 3";
  status["logFile"] = nullptr;
  status["logTail"] = nlohmann::ordered_json::array({"line 1", "line 2"});
  status["attached"] = false;
  server.desktop->status.set(status);
  const std::string body =
      R"({"state":"failed","ownedByApp":true,"home":"/home/u/.vantrel","canStart":true,)"
      R"("error":"exited with code 3","logFile":null,"logTail":["line 1","line 2"],"attached":false})";

  RawResponse got = server.send("GET", "/__vantrel/shell/supervisor");
  EXPECT_EQ(got.status, 200u);
  EXPECT_EQ(got.body, body);
  // header() returns a pointer, so a missing header must end the test here before the next line
  // dereferences it.
  ASSERT_NE(got.header("content-type"), nullptr);
  EXPECT_EQ(*got.header("content-type"), "application/json");

  // Also a failed start answers 202: the status says what went wrong.
  RawResponse started = server.send("POST", "/__vantrel/shell/supervisor/start");
  EXPECT_EQ(started.status, 202u);
  EXPECT_EQ(started.body, body);
  // One call per request: the reply to the start is what start_supervisor returned, without a
  // second query for the status.
  EXPECT_EQ(server.desktop->log.calls(), (Calls{"supervisor_status", "start_supervisor"}));
}

TEST(SupervisorEndpoints, KeepTheStatusCodeWithAnEmptyBodyWhenTheStatusCannotBeWritten) {
  ShellServer server;
  // The byte 0xff never occurs in UTF-8, and nlohmann's dump throws on such a string by default.
  // The capability call itself has worked by then, so the code of a success, 200 or 202, is still
  // expected.
  server.desktop->status.set({{"state", "running"}, {"home", "/home/\xff"}});
  RawResponse got = server.send("GET", "/__vantrel/shell/supervisor");
  EXPECT_EQ(got.status, 200u);
  EXPECT_EQ(got.body, "");
  RawResponse started = server.send("POST", "/__vantrel/shell/supervisor/start");
  EXPECT_EQ(started.status, 202u);
  EXPECT_EQ(started.body, "");
}

TEST(SupervisorEndpoints, AnswerInternalWhenTheControlFails) {
  ShellServer server;
  // From here each call on the fake records itself and then throws Boom. The reply carries a fixed
  // message and none of the exception's text, and the second request shows that the server still
  // answers after the first has failed.
  server.desktop->throws.set(true);
  for (auto [method, path] : {std::pair{"GET", "/__vantrel/shell/supervisor"},
                              std::pair{"POST", "/__vantrel/shell/supervisor/start"}}) {
    RawResponse got = server.send(method, path);
    EXPECT_EQ(got.status, 500u) << path;
    EXPECT_EQ(got.body, R"({"error":"internal","message":"The Supervisor control failed"})") << path;
  }
}

TEST(NotifyEndpoint, ShowsTheCleanedNotification) {
  ShellServer server;
  // Cleaning turns the line feed and the tab into single spaces and trims the title, so the
  // notifier gets "Task done" and "All green"; its log joins the two with a bar.
  RawResponse got = server.send("POST", "/__vantrel/shell/notify",
                                R"({"title": " Task\n done ", "body": "All\tgreen"})");
  EXPECT_EQ(got.status, 200u);
  EXPECT_EQ(got.body, R"({"shown":true})");
  EXPECT_EQ(server.notifier->log.calls(), Calls{"Task done|All green"});
}

TEST(NotifyEndpoint, ReadsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  ShellServer server;
  // The padding is still valid JSON, and so is one more space, so only the size can explain the
  // different answers.
  const std::string at_limit = padded_object(R"({"title": "T"})", 8192);
  EXPECT_EQ(server.send("POST", "/__vantrel/shell/notify", at_limit).status, 200u);
  RawResponse over = server.send("POST", "/__vantrel/shell/notify", at_limit + " ");
  EXPECT_EQ(over.status, 413u);
  EXPECT_EQ(over.body,
            R"({"error":"too_large","message":"A notification is a title and a short text"})");
  // The single entry belongs to the request at the limit; the one over it was refused before the
  // notifier was called. Nothing follows the bar because the body was left out.
  EXPECT_EQ(server.notifier->log.calls(), Calls{"T|"});
}

TEST(NotifyEndpoint, AnswersEachOutcomeWithItsCodeAndMessage) {
  struct Case {
    const char* label;
    Installed installed;
    std::string body;
    // Empty means that the notifier reports success, or that the row is refused before it is
    // asked.
    std::optional<NotifyError> answer;
    bool throws;
    unsigned status;
    const char* reply;
    const char* logged;  // standard error
  };
  const std::string good = R"({"title": "Done"})";
  // The rows fix the order of the checks: the body is judged first, so bad JSON gives 400 even
  // without a notifier, then the missing notifier gives 503, and only then is the notification
  // tried. The notifier's own detail, "no service", goes to standard error, while the page gets a
  // general sentence. A denial has its own error code and is not logged.
  const Case cases[] = {
      {"body not JSON, even without a notifier", Installed::desktop_only, "{title", {}, false, 400,
       R"({"error":"bad_request","message":"Expected {title, body}"})", ""},
      {"empty title", Installed::all, R"({"title": "\u00a0"})", {}, false, 400,
       R"({"error":"bad_request","message":"A notification needs a title"})", ""},
      {"no notifier", Installed::desktop_only, good, {}, false, 503,
       R"({"error":"notifications_unavailable","message":"This shell cannot show notifications"})", ""},
      {"denied", Installed::all, good, NotifyError{NotifyError::Kind::denied, "off"}, false, 503,
       R"({"error":"notifications_denied","message":"Notifications are turned off for Vantrel in the system settings"})",
       ""},
      {"failed", Installed::all, good, NotifyError{NotifyError::Kind::failed, "no service"}, false, 503,
       R"({"error":"notifications_unavailable","message":"The notification could not be shown"})",
       "[vantrel-desktop] notification not shown: no service\n"},
      {"the task failed", Installed::all, good, {}, true, 500,
       R"({"error":"internal","message":"The notification failed"})", ""},
  };
  for (const Case& c : cases) {
    // What is installed is fixed when the server is built, so each row needs its own. The fakes
    // exist in both setups; with desktop_only the server has no pointer to the notifier and the
    // two scripted values below go unread.
    ShellServer server(c.installed);
    server.notifier->answer.set(c.answer);
    server.notifier->throws.set(c.throws);
    // The capture begins once the server is built, so it holds only what is written from then on.
    Stderr err;
    RawResponse got = server.send("POST", "/__vantrel/shell/notify", c.body);
    EXPECT_EQ(err.take(), c.logged) << c.label;
    EXPECT_EQ(got.status, c.status) << c.label;
    EXPECT_EQ(got.body, c.reply) << c.label;
  }
}

TEST(LogEndpoint, WritesOneCleanedLineOrRefusesWithoutLogging) {
  struct Case {
    const char* label;
    std::string body;
    unsigned status;
    const char* reply;
    std::string logged;
  };
  const char* logged_reply = R"({"logged":true})";
  const std::string long_line(400, 'x');
  // The second row tries to start a line with the log's own prefix. The line feed becomes a space,
  // carriage return and escape together become one space, and U+0085 becomes another, so the whole
  // text stays on one line behind "page:". The 400 x's are cut to 299 and the ellipsis, 300
  // characters without the prefix.
  const Case cases[] = {
      {"plain", R"({"line": "screen failed: usage: Invalid Date"})", 200, logged_reply,
       "[vantrel-desktop] page: screen failed: usage: Invalid Date\n"},
      {"new lines and controls cannot start a line of their own",
       R"({"line": "a\n[vantrel-desktop] forged\r\u001b[2Jb\u0085c"})", 200, logged_reply,
       "[vantrel-desktop] page: a [vantrel-desktop] forged [2Jb c\n"},
      {"cut at 300 characters", R"({"line": ")" + long_line + R"("})", 200, logged_reply,
       "[vantrel-desktop] page: " + std::string(299, 'x') + "\u2026\n"},
      {"nothing but space", R"({"line": " \t "})", 400,
       R"({"error":"bad_request","message":"A log line needs text"})", ""},
      {"not a string", R"({"line": 3})", 400, R"({"error":"bad_request","message":"Expected {line}"})", ""},
      {"not JSON", "line", 400, R"({"error":"bad_request","message":"Expected {line}"})", ""},
      {"over the limit", padded_object(R"({"line": "x"})", 4097), 413,
       R"({"error":"too_large","message":"A log line is one short line"})", ""},
      {"at the limit", padded_object(R"({"line": "x"})", 4096), 200, logged_reply,
       "[vantrel-desktop] page: x\n"},
  };
  ShellServer server;
  for (const Case& c : cases) {
    Stderr err;
    RawResponse got = server.send("POST", "/__vantrel/shell/log", c.body);
    EXPECT_EQ(err.take(), c.logged) << c.label;
    EXPECT_EQ(got.status, c.status) << c.label;
    EXPECT_EQ(got.body, c.reply) << c.label;
  }
}

TEST(WindowEndpoint, OpensTheValidatedSpec) {
  struct Case {
    std::string body;
    const char* opened;
  };
  // Numbers the request leaves out are filled in one by one: the last row gives a width of 640 and
  // a null height, and opens at 640x700. Without x and y the entry in the opener's log has no "at"
  // part.
  const Case cases[] = {
      {R"({"kind": "task", "id": "abc"})", "task abc 900x700"},
      {R"({"kind": {"chat": null}, "id": "c-1", "x": 10, "y": 20, "width": 1000, "height": 800})",
       "chat c-1 1000x800 at 10,20"},
      {R"(["chat", "c.2", null, null, 640, null])", "chat c.2 640x700"},
  };
  ShellServer server;
  for (const Case& c : cases) {
    RawResponse got = server.send("POST", "/__vantrel/shell/window", c.body);
    EXPECT_EQ(got.status, 200u) << c.body;
    EXPECT_EQ(got.body, R"({"opened":true})") << c.body;
  }
  // The rows share one server, so its log also shows that each request opened one window, in the
  // order sent.
  EXPECT_EQ(server.opener->log.calls(),
            (Calls{"task abc 900x700", "chat c-1 1000x800 at 10,20", "chat c.2 640x700"}));
}

TEST(WindowEndpoint, ReadsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  ShellServer server;
  // The limit here is 2048 bytes, and the extra byte below is a line feed, which is also valid
  // JSON white space.
  const std::string at_limit = padded_object(R"({"kind": "task", "id": "abc"})", 2048);
  EXPECT_EQ(server.send("POST", "/__vantrel/shell/window", at_limit).status, 200u);
  RawResponse over = server.send("POST", "/__vantrel/shell/window", at_limit + "\n");
  EXPECT_EQ(over.status, 413u);
  EXPECT_EQ(over.body,
            R"({"error":"too_large","message":"A window request is a kind, an id and a place"})");
  EXPECT_EQ(server.opener->log.calls().size(), 1u);
}

TEST(WindowEndpoint, AnswersEachOutcomeWithItsCodeAndMessage) {
  struct Case {
    const char* label;
    Installed installed;
    std::string body;
    // This covers three outcomes: a failure, a window opened and remembered, and a window opened
    // with a text that says why it could not be saved.
    Result<WindowOpened> answer;
    bool throws;
    unsigned status;
    // A std::string here, as one expected reply is put together at run time from k_bad_window_id.
    std::string reply;
    const char* logged;
  };
  const std::string good = R"({"kind": "chat", "id": "abc"})";
  const WindowOpened opened;
  // The parser lets "a/b" through, so its refusal comes from the id rules, and these still run
  // before the server looks for an opener. A window that opened but could not be saved answers
  // 507, so the page can tell it from a full success and from the 503 of a window that did not
  // open.
  const Case cases[] = {
      {"not an open request", Installed::all, R"({"kind": "note", "id": "abc"})", opened, false,
       400,
       R"({"error":"bad_request","message":"Expected {kind: chat|task, id, x?, y?, width?, height?}"})",
       ""},
      {"an id the rules refuse, even without an opener", Installed::desktop_only,
       R"({"kind": "chat", "id": "a/b"})", opened, false, 400,
       R"({"error":"bad_request","message":")" + std::string(k_bad_window_id) + R"("})", ""},
      {"no opener", Installed::desktop_only, good, opened, false, 503,
       R"({"error":"windows_unavailable","message":"This shell cannot open windows"})", ""},
      {"the opener refuses", Installed::all, good, fail("eight windows are open"), false, 503,
       R"({"error":"windows_unavailable","message":"The window could not be opened"})",
       "[vantrel-desktop] window not opened: eight windows are open\n"},
      {"the task failed", Installed::all, good, opened, true, 500,
       R"({"error":"internal","message":"The window failed"})", ""},
      {"opened", Installed::all, good, opened, false, 200, R"({"opened":true})", ""},
      // A full disk: the window is there, the list that reopens it is not.
      {"opened but not saved", Installed::all, good, WindowOpened{"No space left on device"}, false,
       507,
       R"({"error":"window_not_remembered","message":"The window is open, but it could not be saved for the next start"})",
       "[vantrel-desktop] window opened but not remembered: No space left on device\n"},
  };
  for (const Case& c : cases) {
    ShellServer server(c.installed);
    // Rows refused before the opener is reached carry an answer too, but it goes unread.
    server.opener->answer.set(c.answer);
    server.opener->throws.set(c.throws);
    Stderr err;
    RawResponse got = server.send("POST", "/__vantrel/shell/window", c.body);
    EXPECT_EQ(err.take(), c.logged) << c.label;
    EXPECT_EQ(got.status, c.status) << c.label;
    EXPECT_EQ(got.body, c.reply) << c.label;
  }
}

TEST(PickFolderEndpoint, AnswersThePathOrNull) {
  struct Case {
    std::string body;
    // nullopt stands for a dialog that gave no folder; that is a normal answer, sent as 200 with a
    // null path.
    std::optional<std::string> chosen;
    const char* title;
    const char* reply;
  };
  const Case cases[] = {
      {"", "/home/u/project", "Choose a folder", R"({"path":"/home/u/project"})"},
      {R"({"title": "Where should the task work?"})", std::nullopt, "Where should the task work?",
       R"({"path":null})"},
      {R"({"title": "x"})", "/home/u/\"Q\" \u00e9t\u00e9", "x", R"({"path":"/home/u/\"Q\" été"})"},
  };
  ShellServer server;
  for (const Case& c : cases) {
    server.dialogs->answer.set(c.chosen);
    RawResponse got = server.send("POST", "/__vantrel/shell/pick-folder", c.body);
    EXPECT_EQ(got.status, 200u) << c.body;
    EXPECT_EQ(got.body, c.reply) << c.body;
    // The log grows over the rows, so the last entry is the one this request made.
    EXPECT_EQ(server.dialogs->log.calls().back(), c.title) << c.body;
  }
}

TEST(PickFolderEndpoint, ReadsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  ShellServer server;
  // The limit here is 4096 bytes. The fake's default answer, no folder, still counts as success,
  // so the first request gets 200.
  const std::string at_limit = padded_object(R"({"title": "T"})", 4096);
  EXPECT_EQ(server.send("POST", "/__vantrel/shell/pick-folder", at_limit).status, 200u);
  RawResponse over = server.send("POST", "/__vantrel/shell/pick-folder", at_limit + " ");
  EXPECT_EQ(over.status, 413u);
  EXPECT_EQ(over.body, R"({"error":"too_large","message":"A request names a dialog title"})");
  EXPECT_EQ(server.dialogs->log.calls(), Calls{"T"});
}

TEST(PickFolderEndpoint, AnswersEachFailureWithItsCodeAndMessage) {
  struct Case {
    const char* label;
    Installed installed;
    std::string body;
    // A Result around an optional keeps a failed dialog apart from one that gave no folder.
    Result<std::optional<std::string>> answer;
    bool throws;
    unsigned status;
    const char* reply;
    const char* logged;
  };
  // A failed dialog and a path that cannot be sent give the page the same reply; only the line on
  // standard error tells them apart. A malformed request is refused before the server checks for
  // dialogs.
  const Case cases[] = {
      {"not a folder request, even without dialogs", Installed::desktop_only, R"({"title": 5})",
       std::optional<std::string>(), false, 400,
       R"({"error":"bad_request","message":"Expected {title}"})", ""},
      {"no dialogs", Installed::desktop_only, "", std::optional<std::string>(), false, 503,
       R"({"error":"files_unavailable","message":"This shell cannot show a folder dialog"})", ""},
      {"the dialog fails", Installed::all, "", fail("no display"), false, 500,
       R"({"error":"files_failed","message":"The folder dialog could not be shown"})",
       "[vantrel-desktop] folder dialog failed: no display\n"},
      // JSON text cannot carry it without turning it into another path.
      {"a path that is not UTF-8", Installed::all, "", std::optional<std::string>("/home/\xff"),
       false, 500, R"({"error":"files_failed","message":"The folder dialog could not be shown"})",
       "[vantrel-desktop] folder dialog failed: the chosen folder's path is not UTF-8\n"},
      {"the task failed", Installed::all, "", std::optional<std::string>(), true, 500,
       R"({"error":"internal","message":"The folder dialog failed"})", ""},
  };
  for (const Case& c : cases) {
    ShellServer server(c.installed);
    server.dialogs->answer.set(c.answer);
    server.dialogs->throws.set(c.throws);
    Stderr err;
    RawResponse got = server.send("POST", "/__vantrel/shell/pick-folder", c.body);
    EXPECT_EQ(err.take(), c.logged) << c.label;
    EXPECT_EQ(got.status, c.status) << c.label;
    EXPECT_EQ(got.body, c.reply) << c.label;
  }
}

TEST(ShellEndpoints, KeepAnsweringWhileACallWaitsOnThePool) {
  // The server has one worker thread: were the notification shown there, the
  // second request would get no answer until the first was released.
  ShellServer server;
  std::latch release(1);
  // Counts down in its destructor so that a failing ASSERT, which returns from the test, still
  // releases the notifier. Otherwise ~ShellServer would wait in m_pool.join() for a call that
  // cannot end.
  struct Release {
    std::latch& latch;
    ~Release() { latch.count_down(); }
  };
  // The gate is a plain pointer without a lock, so it has to be set before a request can bring the
  // pool to read it.
  server.notifier->gate = &release;
  // Declared outside the block below, because its reply is read only after the block has released
  // the notifier.
  RawClient waiting(server.port());
  {
    Release on_exit{release};
    waiting.send(server.request("POST", "/__vantrel/shell/notify", R"({"title": "Slow"})"));
    // A guard against a server that never calls, not a measurement.
    for (int i = 0; i < 10000 && server.notifier->log.calls().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // show() records its call before it waits at the gate, so this entry means that the first
    // request is in the notifier and cannot finish until the release.
    ASSERT_EQ(server.notifier->log.calls(), Calls{"Slow|"});

    // true differs from the fake's default, so the reply must come from this value.
    server.desktop->keep.set(true);
    RawResponse keep = server.send("GET", "/__vantrel/shell/keep-running");
    EXPECT_EQ(keep.body, R"({"keepRunning":true})");
  }
  // The block has ended and the latch is open, so show() returns its default, success, and the
  // first reply can follow.
  std::optional<RawResponse> shown = waiting.read_response();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->body, R"({"shown":true})");
}

}  // namespace
}  // namespace vantrel::server::testing
