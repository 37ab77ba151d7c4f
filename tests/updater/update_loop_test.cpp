/*
 * Tests the background side of updates: the wake signal, the loop that checks by itself, the
 * start-up code and the reading of the supervisor's task list. The loop sleeps until a time runs
 * out or a settings save wakes it, then checks through the same backend as a check made by the
 * user. The signal is tested on an io_context run by hand, so the order of arming, firing and
 * waiting is fixed. An answer about tasks ends as idle, busy with a count, or unknown.
 */
#include "updater/update_check.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "updater/task_activity.hpp"
#include "updater/updater_setup.hpp"
#include "updater_fixture.hpp"

namespace vantrel {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing_support::UpdaterFixture;

TEST(WakeSignal, WakesCurrentWaitersAndOneArmedBeforeTheFire) {
  asio::io_context io;
  WakeSignal wake;
  std::vector<WakeSignal::WaitEnd> ends;
  // The coroutine reaches wake and ends through the lambda object, so waiter has to outlive both
  // coroutines; a lambda written inside the co_spawn call would be gone before they run.
  auto waiter = [&](std::chrono::hours timeout) -> asio::awaitable<void> {
    auto armed = wake.arm(co_await asio::this_coro::executor);
    ends.push_back(co_await armed->wait(timeout));
  };
  asio::co_spawn(io, waiter(1h), asio::detached);
  asio::co_spawn(io, waiter(1h), asio::detached);
  io.poll();  // both are waiting now
  wake.fire();
  io.run();
  EXPECT_EQ(ends, (std::vector{WakeSignal::WaitEnd::woken, WakeSignal::WaitEnd::woken}));

  // Armed, then fired, then awaited: ends at once.
  auto armed = wake.arm(io.get_executor());
  wake.fire();
  // The context stopped when its work ran out; without restart the next run would return at once
  // and early.get() would block.
  io.restart();
  auto early = asio::co_spawn(io, armed->wait(1h), asio::use_future);
  io.run();
  EXPECT_EQ(early.get(), WakeSignal::WaitEnd::woken);

  // A fire before arming is not kept.
  wake.fire();
  auto later = wake.arm(io.get_executor());
  io.restart();
  // With no time to wait, a remembered fire would show up as woken, so elapsed proves it was
  // dropped.
  auto elapsed = asio::co_spawn(io, later->wait(0ms), asio::use_future);
  io.run();
  EXPECT_EQ(elapsed.get(), WakeSignal::WaitEnd::elapsed);
}

class CheckLoop : public UpdaterFixture {
 protected:
  void spawn_loop() { spawn_update_task(state, update_check_loop(state), "update loop"); }
};

TEST_F(CheckLoop, ChecksAfterTheStartDelayAndAgainWhenASaveWakesIt) {
  spawn_loop();
  // The test has not called check, so this first request comes from the loop itself.
  backend->wait_for_checks(1);
  wait_idle_task();
  ASSERT_TRUE(control->settings(R"({"channel": "beta"})").ok());
  backend->wait_for_checks(2);
  EXPECT_EQ(backend->check_urls(), std::vector<std::string>{"https://updates.example.com/beta/latest.json"});
}

TEST_F(CheckLoop, TurningChecksOnWakesTheLoopIntoACheck) {
  // Has to be on disk before the loop starts, or its first look would find checks on and add a
  // request of its own.
  home.write("app-updates.json", R"({"check": false})");
  spawn_loop();
  // The user's own check runs with automatic checks off.
  control->check();
  backend->wait_for_checks(1);
  wait_idle_task();
  ASSERT_TRUE(control->settings(R"({"check": true})").ok());
  // The test calls check once, so a second request can only come from the loop.
  backend->wait_for_checks(2);
}

TEST(StartUpdater, LogsTheSettingsSpawnsTheLoopAndFillsTheCell) {
  TestHome home;
  home.write("config.toml", "[updates]\ncheck_hours = 12\n");
  auto backend = std::make_shared<testing_support::ScriptedBackend>();
  testing_support::TestRuntime runtime;
  UpdaterServices services{"0.3.18", backend, std::make_shared<testing_support::FakeSupervisor>(),
                           runtime.io.get_executor(), runtime.pool.get_executor(),
                           testing_support::test_timing()};
  UpdaterCell cell;
  testing::internal::CaptureStderr();
  auto control = start_updater(std::move(services), home.path(), {"https://u.example.com/{{channel}}.json"},
                               "0.3.17", cell);
  std::string log = testing::internal::GetCapturedStderr();
  // Only the first line is compared, since the running loop may log more. Without any newline npos
  // + 1 wraps to 0 and the empty string fails the comparison.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            "[vantrel-desktop] updates: stable channel, checking every 12 h, signed updates from "
            "https://u.example.com/{{channel}}.json\n");
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(control->status()["updatedFrom"], "0.3.17");
  backend->wait_for_checks(1);
}

TEST(TaskActivity, ReadsTheTaskListStrictly) {
  struct Case {
    SupervisorAnswer answer;
    TaskActivity want;
  };
  auto reply = [](unsigned status, std::string body) { return SupervisorAnswer(SupervisorHttpReply{status, std::move(body)}); };
  // One entry without a string state makes the whole list unknown, even next to a good one. States
  // that are not recognised, In_Progress with its capitals among them, count as not running. Extra
  // fields are allowed, but a repeated state key or a second document after the first is not, and
  // status 204 spoils even a valid body.
  const Case cases[] = {
      {NoSupervisor{}, TaskActivity::idle()},
      {NoReply{}, TaskActivity::unknown()},
      {reply(200, R"({"tasks":[]})"), TaskActivity::idle()},
      {reply(200, R"( {"tasks":[{"state":"in_progress"},{"state":"done"},{"state":"shipping"}],"next":1} )"), TaskActivity::busy(2)},
      {reply(200, R"({"tasks":[{"state":"triaged","id":"t1"},{"state":"planned"},{"state":"checks"},)"
                  R"({"state":"local_review"},{"state":"claude_review"}]})"), TaskActivity::busy(5)},
      {reply(200, R"({"tasks":[{"state":"In_Progress"},{"state":"waiting_for_something_new"}]})"), TaskActivity::idle()},
      {reply(200, R"({"tasks":[{"state":"done"},{"id":"no state"}]})"), TaskActivity::unknown()},
      {reply(200, R"({"tasks":[{"state":null}]})"), TaskActivity::unknown()},
      {reply(200, R"({"tasks":[{"state":3}]})"), TaskActivity::unknown()},
      {reply(200, R"({"tasks":[{"state":"done","state":"done"}]})"), TaskActivity::unknown()},
      {reply(200, R"({"tasks":null})"), TaskActivity::unknown()},
      {reply(200, R"({"items":[]})"), TaskActivity::unknown()},
      {reply(200, R"({"tasks":[]} {"tasks":[]})"), TaskActivity::unknown()},
      {reply(200, ""), TaskActivity::unknown()},
      {reply(204, R"({"tasks":[]})"), TaskActivity::unknown()},
      {reply(401, R"({"tasks":[]})"), TaskActivity::unknown()},
      {reply(500, R"({"tasks":[]})"), TaskActivity::unknown()},
  };
  for (const auto& c : cases) {
    TaskActivity got = task_activity_from_answer(c.answer);
    EXPECT_EQ(got, c.want) << task_activity_text(got) << " for "
                           << (std::holds_alternative<SupervisorHttpReply>(c.answer)
                                   ? std::get<SupervisorHttpReply>(c.answer).body
                                   : std::string("no reply"));
  }
  EXPECT_EQ(task_activity_text(TaskActivity::busy(3)), "Busy(3)");
  EXPECT_EQ(task_activity_text(TaskActivity::idle()), "Idle");
  EXPECT_EQ(task_activity_text(TaskActivity::unknown()), "Unknown");
}

// A Supervisor that never answers.
class SilentSupervisor : public SupervisorAccess {
 public:
  bool owned_by_app() override { return false; }
  void stop_supervisor() override {}
  asio::awaitable<SupervisorAnswer> request(std::string, std::string) override {
    asio::steady_timer never(co_await asio::this_coro::executor, std::chrono::hours(24));
    co_await never.async_wait(asio::use_awaitable);
    co_return NoReply{};
  }
};

TEST(TaskActivity, BlockingQuestionGivesUpAtItsDeadline) {
  SilentSupervisor silent;
  // Giving up yields unknown rather than idle, so silence cannot be mistaken for a quiet
  // supervisor.
  EXPECT_EQ(any_task_running_blocking(silent, 1ms), TaskActivity::unknown());
}

}  // namespace
}  // namespace vantrel
