/*
 * Checks that a tray menu item id has its own effect and no other: a window shown, a quit counted,
 * or one request sent to the Supervisor. Every test builds a fresh Harness of fakes, hands its
 * commands() to on_tray_menu_event, then reads back what the fakes recorded and what went to
 * stderr. Since the harness runs spawned tasks to their end at once, requests are finished when
 * the call returns and the checks need no waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_tray.hpp"
#include "tray/tray_commands.hpp"

namespace vantrel {
namespace {

using test::FakeTrayActions;
using test::FakeTrayBackend;
using test::SentRequest;

// Runs every spawned task at once, to its end, and keeps the task names.
struct Harness {
  std::shared_ptr<FakeTrayBackend> backend = std::make_shared<FakeTrayBackend>();
  std::shared_ptr<FakeTrayActions> actions = std::make_shared<FakeTrayActions>();
  std::vector<std::string> spawned;

  // The spawn callback captures this, so the harness must stay alive and in place for as long as
  // the returned commands are used.
  TrayCommands commands() {
    return TrayCommands{backend, actions, [this](std::string_view name, boost::asio::awaitable<void> task) {
                          spawned.emplace_back(name);
                          test::run_task(std::move(task));
                        }};
  }
};

TEST(TrayMenuEvent, EachItemDoesItsOneThing) {
  struct Case {
    const char* id;
    std::vector<SentRequest> sent;
    std::vector<std::optional<std::string>> shown;
    int quits;
  };
  // The last three rows must do nothing at all: the status line, an unknown id and an empty id
  // send, show and quit nothing, and print no complaint.
  const Case cases[] = {
      {"tray-open", {}, {std::nullopt}, 0},
      {"tray-inbox", {}, {std::string("#/inbox")}, 0},
      {"tray-pause", {{"POST", "/workers/pause"}}, {}, 0},
      {"tray-resume", {{"POST", "/workers/resume"}}, {}, 0},
      {"tray-stop-all", {{"POST", "/killswitch"}}, {}, 0},
      {"tray-start", {{"DELETE", "/killswitch"}}, {}, 0},
      {"tray-quit", {}, {}, 1},
      {"tray-status", {}, {}, 0},
      {"tray-unknown", {}, {}, 0},
      {"", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Harness h;
    h.backend->reply("/workers/pause", "{}");
    h.backend->reply("/workers/resume", "{}");
    h.backend->reply("/killswitch", "{}");
    // GoogleTest allows one stderr capture at a time, so it is opened and read back within the
    // same pass of the loop.
    testing::internal::CaptureStderr();
    on_tray_menu_event(h.commands(), c.id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(h.backend->sent, c.sent);
    EXPECT_EQ(h.actions->shown, c.shown);
    EXPECT_EQ(h.actions->quits, c.quits);
    // Requests never run on the menu's own thread.
    EXPECT_EQ(h.spawned.size(), c.sent.size());
  }
}

TEST(TrayMenuEvent, UnansweredRequestsAreLoggedOnceAndNotRetried) {
  struct Case {
    const char* id;
    const char* line;
  };
  // The log line depends on the pair, not the item: pause and resume share one text, and stop and
  // start share the other.
  const Case cases[] = {
      {"tray-pause", "[vantrel-desktop] tray: the pause/resume request failed\n"},
      {"tray-resume", "[vantrel-desktop] tray: the pause/resume request failed\n"},
      {"tray-stop-all", "[vantrel-desktop] tray: the Stop all request failed\n"},
      {"tray-start", "[vantrel-desktop] tray: the Stop all request failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Harness h;  // no replies: every request goes unanswered
    testing::internal::CaptureStderr();
    on_tray_menu_event(h.commands(), c.id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(h.backend->sent.size(), 1u);
  }
}

TEST(TrayMenuEvent, CommandsWithoutASupervisorDoNothingAndSayNothing) {
  for (const char* id : {"tray-pause", "tray-resume", "tray-stop-all", "tray-start"}) {
    SCOPED_TRACE(id);
    Harness h;
    // With no Supervisor found, the command gives up after a single discovery read, before any
    // request, which is why no failure is logged.
    h.backend->discoveries = {false};
    testing::internal::CaptureStderr();
    on_tray_menu_event(h.commands(), id);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(h.backend->sent.empty());
    EXPECT_EQ(h.backend->discovery_reads, 1);
  }
}

TEST(TrayMenuEvent, AnErrorStatusIsStillAnAnswer) {
  Harness h;
  // A 500 reply counts as answered, so the failure line stays reserved for requests that got no
  // reply.
  h.backend->reply("/killswitch", R"({"error":"internal"})", 500);
  testing::internal::CaptureStderr();
  on_tray_menu_event(h.commands(), "tray-stop-all");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vantrel
