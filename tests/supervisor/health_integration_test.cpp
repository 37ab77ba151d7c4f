#include "supervisor/health.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/use_future.hpp>
#include <thread>

#include "standin_fixture.hpp"
#include "supervisor/start.hpp"

namespace vantrel {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

bool answers(const SupervisorConnection& connection) {
  net::io_context io;
  auto verdict = net::co_spawn(io, supervisor_answers(io.get_executor(), connection, 1s), net::use_future);
  // Returns once the coroutine has finished and no work is left, so the future is ready and get()
  // does not block.
  io.run();
  return verdict.get();
}

// The health loop on a worker of its own, for the length of a test.
class HealthLoop {
 public:
  explicit HealthLoop(std::shared_ptr<SupervisorControl> control) {
    net::co_spawn(m_io, supervisor_health_loop(std::move(control), 200ms, 500ms), net::detached);
    m_thread = std::thread([this] { m_io.run(); });
  }
  ~HealthLoop() {
    // The work guard and the endless loop would keep run() going, so the context is stopped first.
    // Joining without that would hang, and destroying a joinable thread would terminate the
    // program.
    m_io.stop();
    m_thread.join();
  }

 private:
  net::io_context m_io;
  // Declared after the context it refers to, so it is destroyed before it.
  net::executor_work_guard<net::io_context::executor_type> m_work{m_io.get_executor()};
  std::thread m_thread;
};

class SupervisorHealth : public testing::StandinTest {};

TEST_F(SupervisorHealth, AStoppedSupervisorIsNotAnsweringAndRunningAgainOnceItContinues) {
  ChildProcess& engine = start_by_hand(testing::standin_dir() / "standin.mjs");
  auto connection = wait_for_discovery();
  ASSERT_TRUE(connection);
  EXPECT_TRUE(answers(*connection));

  auto c = control(std::nullopt);
  HealthLoop loop(c);
  wait_for_state(*c, SupervisorState::running);
  // A stopped process still exists and the kernel still completes connections to its listening
  // socket, so only the missing answer gives it away.
  ASSERT_TRUE(engine.signal(SIGSTOP).ok());
  EXPECT_FALSE(answers(*connection));
  EXPECT_EQ(wait_for_state(*c, SupervisorState::not_answering).state, SupervisorState::not_answering);

  ASSERT_TRUE(engine.signal(SIGCONT).ok());
  EXPECT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
}

TEST_F(SupervisorHealth, StartingAgainReplacesAStoppedSupervisorThisAppStarted) {
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  (void)start_supervisor(*c);
  ASSERT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
  // Noted before the restart, because the control's child is a different process afterwards.
  const pid_t first = c->lock()->child->pid();

  HealthLoop loop(c);
  ASSERT_TRUE(c->lock()->child->signal_group(SIGSTOP).ok());
  auto hung = wait_for_state(*c, SupervisorState::not_answering);
  ASSERT_EQ(hung.state, SupervisorState::not_answering);
  EXPECT_TRUE(hung.owned_by_app);

  (void)start_supervisor(*c);
  auto status = wait_for_state(*c, SupervisorState::running);
  EXPECT_EQ(status.state, SupervisorState::running);
  ASSERT_TRUE(c->lock()->child);
  EXPECT_NE(c->lock()->child->pid(), first);
  // Signal 0 only tests whether the pid exists. A zombie would still count, so failure here means
  // the old process was both ended and reaped.
  EXPECT_NE(::kill(first, 0), 0) << "the stopped Supervisor was left behind";
}

}  // namespace
}  // namespace vantrel
