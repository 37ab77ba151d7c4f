#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <vector>

#include "fake_tray.hpp"
#include "standin.hpp"
#include "tray/supervisor_tray_backend.hpp"
#include "tray/tray_commands.hpp"
#include "tray/tray_poll.hpp"
#include "util/files.hpp"

namespace vantrel {
namespace {

namespace http = boost::beast::http;
using Requests = std::vector<std::string>;

// The members build on each other in the order they are declared: the folder, then the home path
// in it, then the backend for that path. The home itself is only created in SetUp, after the
// backend exists.
class TrayAgainstStandin : public testing::Test {
 protected:
  TempDir m_dir;
  fs::path m_home = m_dir.path() / "home";
  std::shared_ptr<TrayBackend> m_backend = supervisor_tray_backend(m_home);

  void SetUp() override { fs::create_directories(m_home); }

  TrayCycle cycle() { return test::run_task(tray_poll_cycle(*m_backend)); }

  std::string line(const TrayCycle& c) { return tray_status_line(c.status, c.paused); }

  // What the menu does for an id, with its request run to the end.
  void choose(const char* id) {
    // Each choice gets fresh actions, so two choices share nothing but the backend and what the
    // server remembers.
    auto actions = std::make_shared<test::FakeTrayActions>();
    on_tray_menu_event(TrayCommands{m_backend, actions,
                                    [](std::string_view, boost::asio::awaitable<void> task) {
                                      test::run_task(std::move(task));
                                    }},
                       id);
  }
};

TEST_F(TrayAgainstStandin, WithoutASupervisorTheCycleIsDownAndSendsNothing) {
  const TrayCycle c = cycle();
  EXPECT_EQ(c.status.kind, TrayStatusKind::Down);
  EXPECT_FALSE(c.paused);
}

TEST_F(TrayAgainstStandin, FollowsStopAllAndPauseThroughTheMenusOwnRequests) {
  test::Standin standin(m_home);
  EXPECT_EQ(line(cycle()), "Nothing needs you");
  // Taking the requests also empties the list: the next check names only the two POSTs. The
  // vectors are compared in order, so the kill switch must be asked first.
  EXPECT_EQ(standin.take_requests(),
            (Requests{"GET /api/v1/killswitch", "GET /api/v1/approvals?status=pending",
                      "GET /api/v1/workers"}));

  choose("tray-stop-all");
  choose("tray-pause");
  EXPECT_EQ(standin.take_requests(), (Requests{"POST /api/v1/killswitch", "POST /api/v1/workers/pause"}));
  const TrayCycle stopped = cycle();
  EXPECT_EQ(stopped.status.kind, TrayStatusKind::AllStopped);
  EXPECT_TRUE(stopped.paused);
  // With Stop all engaged the approvals are not asked.
  EXPECT_EQ(standin.take_requests(), (Requests{"GET /api/v1/killswitch", "GET /api/v1/workers"}));

  // Starting again lifts only Stop all. The pause set earlier outlives it, so the line still names
  // the paused workers until they are resumed.
  choose("tray-start");
  EXPECT_EQ(line(cycle()), "Nothing needs you \u00b7 workers paused");
  choose("tray-resume");
  EXPECT_EQ(line(cycle()), "Nothing needs you");
  EXPECT_EQ(standin.take_requests(),
            (Requests{"DELETE /api/v1/killswitch", "GET /api/v1/killswitch",
                      "GET /api/v1/approvals?status=pending", "GET /api/v1/workers",
                      "POST /api/v1/workers/resume", "GET /api/v1/killswitch",
                      "GET /api/v1/approvals?status=pending", "GET /api/v1/workers"}));
}

TEST_F(TrayAgainstStandin, ACutApprovalsReplyIsDownAndACutWorkersReplyIsNotPaused) {
  {
    test::Standin standin(m_home, {{"VANTREL_STANDIN_CLOSE_PATH", "/approvals"}});
    const TrayCycle c = cycle();
    EXPECT_EQ(c.status.kind, TrayStatusKind::Down);
    // The cycle ends at the lost approvals reply: the workers are not asked any more.
    EXPECT_EQ(standin.take_requests(),
              (Requests{"GET /api/v1/killswitch", "GET /api/v1/approvals?status=pending"}));
  }
  {
    test::Standin standin(m_home, {{"VANTREL_STANDIN_CLOSE_PATH", "/workers"}});
    choose("tray-pause");
    const TrayCycle c = cycle();
    // A lost workers reply costs only the pause mark. The status found before it stands, even
    // right after a pause was chosen.
    EXPECT_EQ(c.status.kind, TrayStatusKind::NothingNeeded);
    EXPECT_FALSE(c.paused);
  }
}

TEST_F(TrayAgainstStandin, APortWithoutListenerIsDownAndAStopAllIsLoggedOnce) {
  // A discovery record of a live process (this one) on a port nobody listens on.
  boost::asio::io_context io;
  // Port 0 lets the system pick a free port; closing the acceptor then leaves a number that nobody
  // listens on.
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const unsigned port = probe.local_endpoint().port();
  probe.close();
  ASSERT_TRUE(write_file_atomic(m_home / "token", "secret\n"));
  // The doubled braces are fmt's way to write a single one; with pid 77 the text holds "pid":77.
  ASSERT_TRUE(write_file_atomic(
      m_home / "supervisor.json",
      fmt::format(R"({{"url":"http://127.0.0.1:{}","pid":{},"version":"1"}})", port, ::getpid())));

  EXPECT_EQ(cycle().status.kind, TrayStatusKind::Down);
  // The capture starts after the cycle, so the text holds only what the two choices print, and the
  // exact match allows one line for each.
  testing::internal::CaptureStderr();
  choose("tray-stop-all");
  choose("tray-pause");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] tray: the Stop all request failed\n"
            "[vantrel-desktop] tray: the pause/resume request failed\n");
}

}  // namespace
}  // namespace vantrel
