// The saved UI state and the keep-running switch through the real server.

#include <gtest/gtest.h>

#include "server/shell_fixture.hpp"

namespace vantrel::server::testing {
namespace {

using Calls = std::vector<std::string>;

constexpr const char* k_last_state = "/__vantrel/shell/last-state";
constexpr const char* k_keep_running = "/__vantrel/shell/keep-running";
// One reply covers a missing file, an empty one, unreadable JSON and a failed read, so a client
// can't tell these apart.
constexpr const char* k_nothing_saved = R"({"error":"not_found","message":"Nothing saved"})";
// The raw string keeps the backslashes, because the message itself holds quotes that must stay
// escaped inside the JSON reply.
constexpr const char* k_send_keep_running =
    R"({"error":"bad_request","message":"Send { \"keepRunning\": true or false }"})";

// A GET parses the saved text and writes it out afresh: whitespace goes and members are sorted at
// every depth, so {"b": 1, "a": 2} inside the array comes back as {"a":2,"b":1}.
TEST(LastStateEndpoint, AnswersTheSavedDocumentWithSortedMembersOrNothingSaved) {
  struct Case {
    const char* label;
    std::optional<std::string> saved;
    bool throws;
    unsigned status;
    const char* reply;
  };
  // A bare null is a valid saved document and answers 200, unlike an empty file. A repeated key
  // makes the whole document count as unreadable rather than letting one of the values win.
  const Case cases[] = {
      {"an object", R"({ "tasks": [3, {"b": 1, "a": 2}], "at": "now" })", false, 200,
       R"({"at":"now","tasks":[3,{"a":2,"b":1}]})"},
      {"a bare value", " null\n", false, 200, "null"},
      {"no file", std::nullopt, false, 404, k_nothing_saved},
      {"an empty file", "", false, 404, k_nothing_saved},
      {"not JSON", "{\"tasks\": [", false, 404, k_nothing_saved},
      {"a repeated key", R"({"a": 1, "a": 2})", false, 404, k_nothing_saved},
      {"the task failed", R"({"a": 1})", true, 404, k_nothing_saved},
  };
  for (const Case& c : cases) {
    // A fresh server for each case keeps the call log down to this one request.
    ShellServer server;
    server.desktop->saved.set(c.saved);
    server.desktop->throws.set(c.throws);
    RawResponse got = server.send("GET", k_last_state);
    EXPECT_EQ(got.status, c.status) << c.label;
    EXPECT_EQ(got.body, c.reply) << c.label;
    EXPECT_EQ(server.desktop->log.calls(), Calls{"read_last_state"}) << c.label;
  }
}

TEST(LastStateEndpoint, StoresABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  ShellServer server;
  const std::string doc = R"({"tasks":[]})";
  // The document is 12 bytes, so 524,276 spaces bring it to 524,288 (512 KiB). Trailing whitespace
  // keeps it valid JSON, so size is all that differs between the two requests.
  const std::string at_limit = doc + std::string(524'288 - doc.size(), ' ');
  RawResponse saved = server.send("PUT", k_last_state, at_limit);
  EXPECT_EQ(saved.status, 200u);
  EXPECT_EQ(saved.body, R"({"saved":true})");
  // The body is handed on byte for byte, padding included; sorting and compacting belong to the
  // GET.
  EXPECT_EQ(server.desktop->written.get(), at_limit);

  RawResponse over = server.send("PUT", k_last_state, at_limit + " ");
  EXPECT_EQ(over.status, 413u);
  EXPECT_EQ(over.body, R"({"error":"too_large","message":"Too large"})");
  // Checked after both requests: a single entry shows that the oversized body was refused before
  // any write was tried.
  EXPECT_EQ(server.desktop->log.calls(), Calls{"write_last_state 524288"});
}

TEST(LastStateEndpoint, AnswersAFailedWriteWithItsText) {
  ShellServer server;
  // A write that returns an error gives 400 with that error's text, while one that throws gives
  // 500 with a fixed text.
  server.desktop->write_outcome.set(fail("not JSON"));
  RawResponse refused = server.send("PUT", k_last_state, "{");
  EXPECT_EQ(refused.status, 400u);
  EXPECT_EQ(refused.body, R"({"error":"bad_request","message":"not JSON"})");

  server.desktop->throws.set(true);
  RawResponse failed = server.send("PUT", k_last_state, "{}");
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, R"({"error":"internal","message":"Failed"})");
}

// Clearing answers 200 even when the desktop call throws, so the reply does not prove that
// anything was removed.
TEST(LastStateEndpoint, ClearsAndAnswersClearedWhateverHappened) {
  for (bool throws : {false, true}) {
    ShellServer server;
    server.desktop->throws.set(throws);
    RawResponse got = server.send("DELETE", k_last_state);
    EXPECT_EQ(got.status, 200u) << throws;
    EXPECT_EQ(got.body, R"({"cleared":true})") << throws;
    EXPECT_EQ(server.desktop->log.calls(), Calls{"clear_last_state"}) << throws;
  }
}

TEST(KeepRunningEndpoint, AnswersTheStoredValue) {
  ShellServer server;
  server.desktop->keep.set(true);
  EXPECT_EQ(server.send("GET", k_keep_running).body, R"({"keepRunning":true})");
  server.desktop->keep.set(false);
  EXPECT_EQ(server.send("GET", k_keep_running).body, R"({"keepRunning":false})");

  // Unlike the saved state, where a throwing read turns into 404, a failed read of the switch is
  // reported as 500.
  server.desktop->throws.set(true);
  RawResponse failed = server.send("GET", k_keep_running);
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, R"({"error":"internal","message":"Failed"})");
}

TEST(KeepRunningEndpoint, StoresABooleanKeepRunningAndIgnoresOtherMembers) {
  struct Case {
    std::string body;
    const char* call;  // empty: refused with the "Send {" message
    const char* reply;
  };
  // Only a top-level member spelled exactly keepRunning and holding a real boolean counts: the
  // nested "no" is ignored, while "true", 1 and null are refused. Text after the closing brace
  // spoils the whole body.
  const Case cases[] = {
      {R"({"keepRunning": false})", "set_keep_running false", R"({"keepRunning":false})"},
      {R"({"keepRunning": true, "other": [1, {"x": null}]})", "set_keep_running true",
       R"({"keepRunning":true})"},
      {R"({"nested": {"keepRunning": "no"}, "keepRunning": true})", "set_keep_running true",
       R"({"keepRunning":true})"},
      {R"({"keepRunning": "true"})", "", k_send_keep_running},
      {R"({"keepRunning": null})", "", k_send_keep_running},
      {R"({"keepRunning": 1})", "", k_send_keep_running},
      {R"({"keeprunning": true})", "", k_send_keep_running},
      {"[true]", "", k_send_keep_running},
      {"true", "", k_send_keep_running},
      {"{}", "", k_send_keep_running},
      {"", "", k_send_keep_running},
      {R"({"keepRunning": true} x)", "", k_send_keep_running},
  };
  for (const Case& c : cases) {
    ShellServer server;
    RawResponse got = server.send("PUT", k_keep_running, c.body);
    // The view compares the text, not the pointer; an empty call means both a 400 and an empty
    // log.
    const bool refused = std::string_view(c.call).empty();
    EXPECT_EQ(got.status, refused ? 400u : 200u) << c.body;
    EXPECT_EQ(got.body, c.reply) << c.body;
    EXPECT_EQ(server.desktop->log.calls(), refused ? Calls{} : Calls{c.call}) << c.body;
  }
}

TEST(KeepRunningEndpoint, ReadsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  ShellServer server;
  const std::string doc = R"({"keepRunning": true})";
  // 21 bytes of document plus 1,003 newlines make exactly 1,024.
  const std::string at_limit = doc + std::string(1024 - doc.size(), '\n');
  EXPECT_EQ(server.send("PUT", k_keep_running, at_limit).status, 200u);
  RawResponse over = server.send("PUT", k_keep_running, at_limit + "\n");
  EXPECT_EQ(over.status, 413u);
  EXPECT_EQ(over.body, R"({"error":"too_large","message":"Too large"})");
  EXPECT_EQ(server.desktop->log.calls(), Calls{"set_keep_running true"});
}

TEST(KeepRunningEndpoint, ReportsAWriteThatFailedInsteadOfTheValueAsked) {
  ShellServer server;
  // The scripted result carries true while the request asks for false, so a reply echoing either
  // value would fail the body check below.
  server.desktop->keep_write.set(KeepRunningWrite{true, "No space left on device"});
  ::testing::internal::CaptureStderr();
  RawResponse got = server.send("PUT", k_keep_running, R"({"keepRunning": false})");
  // The cause goes to stderr only; the client gets a general message without it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] keep-running not saved: No space left on device\n");
  EXPECT_EQ(got.status, 500u);
  EXPECT_EQ(got.body,
            R"({"error":"files_failed","message":"The keep-running switch could not be saved"})");

  // The scripted result is cleared first, so the throw alone accounts for the second 500.
  server.desktop->keep_write.set(std::nullopt);
  server.desktop->throws.set(true);
  RawResponse failed = server.send("PUT", k_keep_running, R"({"keepRunning": false})");
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, R"({"error":"internal","message":"Failed"})");
}

}  // namespace
}  // namespace vantrel::server::testing
