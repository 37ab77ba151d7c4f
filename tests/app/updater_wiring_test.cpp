// The updater's view of the Supervisor in the running shell, against the
// stand-in engine: task activity, ownership and the stop before a restart.

#include "app/updater_wiring.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "supervisor/standin_fixture.hpp"
#include "supervisor/start.hpp"
#include "updater/task_activity.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken adapter comes near it.
constexpr auto k_question_limit = 60s;

// Puts the updater's task question to a control through the shell's adapter, so that each test
// only prepares a Supervisor and compares the answer.
class UpdaterSupervisorAccess : public testing::StandinTest {
 protected:
  TaskActivity activity(const std::shared_ptr<SupervisorControl>& c) {
    // A local is enough, because the call below blocks until it has its result and the adapter
    // outlives the question.
    ShellSupervisorAccess access(c);
    return any_task_running_blocking(access, k_question_limit);
  }
};

TEST_F(UpdaterSupervisorAccess, NoDiscoveryMeansIdleWithoutAnyConnection) {
  auto c = control(std::nullopt);
  ShellSupervisorAccess access(c);
  boost::asio::io_context io;
  auto answer = boost::asio::co_spawn(io, access.request("GET", "/tasks"), boost::asio::use_future);
  // Runs the coroutine to its end on this thread, so the future is ready when it is read.
  io.run();
  EXPECT_TRUE(std::holds_alternative<NoSupervisor>(answer.get()));
  // Having no Supervisor to ask means idle, while a Supervisor whose answer cannot be used means
  // unknown, as the next test shows.
  EXPECT_EQ(activity(c), TaskActivity::idle());
  EXPECT_FALSE(access.owned_by_app());
}

TEST_F(UpdaterSupervisorAccess, TaskListsOfARunningSupervisor) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> knobs;
    bool wrong_token;
    TaskActivity expected;
  };
  const Case cases[] = {
      {"quiet world", {}, false, TaskActivity::idle()},
      {"two active tasks", {{"VANTREL_STANDIN_BUSY_TASKS", "2"}}, false, TaskActivity::busy(2)},
      {"a body that is not JSON", {{"VANTREL_STANDIN_MALFORMED_PATH", "/tasks"}}, false,
       TaskActivity::unknown()},
      {"refused token (401)", {}, true, TaskActivity::unknown()},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The knobs are handed over at the start, so each case needs a process of its own.
    ChildProcess& by_hand = start_by_hand(testing::standin_dir() / "standin.mjs", tc.knobs);
    ASSERT_TRUE(wait_for_discovery());
    // Changed only after discovery, so the token the control finds no longer matches the one the
    // Supervisor started with.
    if (tc.wrong_token) testing::write_text(m_home / "token", "not-the-token\n");
    auto c = control(std::nullopt);
    EXPECT_EQ(activity(c), tc.expected);
    (void)by_hand.signal_group(SIGKILL);
    (void)by_hand.wait();
    // A killed process does not tidy up. A discovery file left here could satisfy the next
    // wait_for_discovery before the new process is up.
    fs::remove(m_home / "supervisor.json");
    fs::remove(m_home / "token");
  }
}

TEST_F(UpdaterSupervisorAccess, StopsOnlyASupervisorThisAppStarted) {
  ChildProcess& by_hand = start_by_hand(testing::standin_dir() / "standin.mjs");
  ASSERT_TRUE(wait_for_discovery());
  // Has a checkout it could start from, but the Supervisor was started by hand, so it is attached
  // and not owned.
  auto attached = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  ShellSupervisorAccess to_attached(attached);
  EXPECT_FALSE(to_attached.owned_by_app());
  to_attached.stop_supervisor();
  EXPECT_FALSE(*by_hand.has_ended()) << "an attached Supervisor keeps running";
  (void)by_hand.signal_group(SIGKILL);
  (void)by_hand.wait();
  // Left in place, this file would point the next control at the process just killed.
  fs::remove(m_home / "supervisor.json");

  auto owner = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  auto started = start_supervisor(*owner);
  // The start may return before the Supervisor is running, so only failure is ruled out here and
  // the running state is awaited next.
  ASSERT_NE(started.state, SupervisorState::failed) << started.error.value_or("");
  ASSERT_EQ(wait_for_state(*owner, SupervisorState::running).state, SupervisorState::running);
  ShellSupervisorAccess to_owned(owner);
  EXPECT_TRUE(to_owned.owned_by_app());
  // Read before the stop, because ownership is gone afterwards and the process must still be
  // checked by its number.
  const auto pid = static_cast<pid_t>(*owned_pid(m_home));
  to_owned.stop_supervisor();
  EXPECT_TRUE(testing::not_running(pid));
  EXPECT_FALSE(to_owned.owned_by_app());
}

}  // namespace
}  // namespace vantrel
