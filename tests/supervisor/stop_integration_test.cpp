#include <gtest/gtest.h>
#include <unistd.h>

#include "standin_fixture.hpp"
#include "supervisor/start.hpp"

namespace vantrel {
namespace {

using testing::read_text;
using testing::write_text;

class StopSupervisor : public testing::StandinTest {};

TEST_F(StopSupervisor, KillsAChildThatIgnoresSigtermAfterTheGracePeriod) {
  ::setenv("VANTREL_STANDIN_IGNORE_SIGTERM", "1", 1);
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  (void)start_supervisor(*c);
  ASSERT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
  // Read before the stop, which removes the record; the pid is needed afterwards.
  const pid_t pid = static_cast<pid_t>(*owned_pid(m_home));

  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] stopping the Supervisor this app started\n"
            "[vantrel-desktop] the Supervisor did not stop in time; killing it\n");
  EXPECT_NE(read_text(c->log_file()).find("[stand-in] ignoring SIGTERM"), std::string::npos)
      << "SIGTERM came first";
  // Signal 0 only asks whether the pid exists. A killed child that nobody had waited for would
  // still be found as a zombie, so a failure here proves the reaping too.
  EXPECT_NE(::kill(pid, 0), 0) << "killed and reaped";
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
}

TEST_F(StopSupervisor, KillingAChildAlsoEndsTheAgentsInItsProcessGroup) {
  // A Supervisor that ignores SIGTERM and has started an agent of its own.
  const fs::path node = m_dir.path() / "fake-node";
  // An ignored signal stays ignored in child processes, so the sleep ignores SIGTERM as well.
  // Killing the script alone would leave it running for up to 300 seconds; SIGKILL has to reach
  // the whole group.
  write_text(node,
             "#!/bin/sh\n"
             "if [ \"$1\" = --version ]; then echo v22.12.0; exit 0; fi\n"
             "trap '' TERM\n"
             "sleep 300 &\n"
             "echo $! > \"$VANTREL_HOME/agent.pid\"\n"
             "wait\n",
             fs::perms(0755));
  // No engine.mjs is written: the fake node looks at its first argument only to answer --version.
  auto c = control(Bundled{node, m_dir.path() / "engine.mjs"});
  (void)start_supervisor(*c);
  // The redirection creates the file empty before echo writes to it, so this waits for content and
  // not just for the file.
  ASSERT_TRUE(testing::eventually([&] { return !read_text(m_home / "agent.pid").empty(); }));
  const pid_t agent = static_cast<pid_t>(std::stol(read_text(m_home / "agent.pid")));
  stop_supervisor(*c);
  // The agent is not the test's child and cannot be waited for here. It may linger as a zombie for
  // a while, which not_running accepts.
  EXPECT_TRUE(testing::eventually([&] { return testing::not_running(agent); }));
}

TEST_F(StopSupervisor, ChildThatHasEndedIsNotSignalled) {
  // A Supervisor that ends when told to through a file, so that it ends only
  // after the start has returned and the handle is still held.
  const fs::path node = m_dir.path() / "fake-node";
  write_text(node,
             "#!/bin/sh\n"
             "if [ \"$1\" = --version ]; then echo v22.12.0; exit 0; fi\n"
             "while [ ! -e \"$VANTREL_HOME/exit-now\" ]; do sleep 0.05; done\n",
             fs::perms(0755));
  auto c = control(Bundled{node, m_dir.path() / "engine.mjs"});
  (void)start_supervisor(*c);
  // Shows that the record existed, so its absence after the stop means it was removed.
  ASSERT_TRUE(fs::exists(m_home / "desktop-owned.json"));
  const pid_t pid = static_cast<pid_t>(*owned_pid(m_home));
  write_text(m_home / "exit-now", "");
  // An ended child that nobody has waited for stays a zombie and still answers signal 0;
  // not_running counts it as ended.
  ASSERT_TRUE(testing::eventually([&] { return testing::not_running(pid); }));
  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  // Both paths that signal a Supervisor log a line first, so silence shows that neither was taken.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
}

TEST_F(StopSupervisor, StopsTheSupervisorAnEarlierRunStartedAndLeavesAnAttachedOneAlone) {
  // An earlier run started it through the checkout and recorded its pid.
  const fs::path root = make_checkout(m_dir.path() / "checkout");
  // Started by the test and not through the control, which therefore holds no handle and knows
  // this process only from the files in the home.
  ChildProcess& earlier = start_by_hand(root / "apps/cli/bin/vantrel.js");
  ASSERT_TRUE(wait_for_discovery());
  auto c = control(Checkout{root});
  auto status = supervisor_status(*c);
  EXPECT_TRUE(status.attached);
  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Without an ownership record it is merely attached, so the stop passed it by.
  EXPECT_FALSE(*earlier.has_ended());

  // The record alone turns the same process from attached into owned, because it names a live
  // engine of this home.
  ASSERT_TRUE(write_owned_pid(m_home, earlier.pid()).ok());
  status = supervisor_status(*c);
  EXPECT_TRUE(status.owned_by_app);
  EXPECT_FALSE(status.attached);
  EXPECT_EQ(status.log_file, std::nullopt);

  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] stopping the Supervisor an earlier run of this app started\n");
  // The test is the parent of this process, so the exit status has to be collected here.
  auto ended = earlier.wait();
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(exit_status_text(*ended), "exit status: 0") << "a clean exit after SIGTERM";
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));

  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a second stop finds nothing";
}

TEST_F(StopSupervisor, AStartUsesOrStopsTheEarlierRunsSupervisorAndNeverAddsASecondOne) {
  const fs::path root = make_checkout(m_dir.path() / "checkout");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> knobs;
    bool announced;  // its discovery files are there
  };
  // The delay is 600000 ms, ten minutes, far beyond the 90 seconds that eventually waits by
  // default, so the second Supervisor does not announce itself during the test.
  const std::vector<Case> cases = {
      {"announced", {}, true},
      // Still starting, or its files are gone: it cannot be attached to.
      {"unannounced", {{"VANTREL_STANDIN_START_DELAY_MS", "600000"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess& earlier = start_by_hand(root / "apps/cli/bin/vantrel.js", c.knobs);
    ASSERT_TRUE(write_owned_pid(m_home, earlier.pid()).ok());
    if (c.announced) {
      ASSERT_TRUE(wait_for_discovery());
    }
    // A new control for each case holds no child, as in a shell that has just been launched.
    auto shell = control(Checkout{root});

    ::testing::internal::CaptureStderr();
    SupervisorStatus status = start_supervisor(*shell);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.announced) {
      // No log line and a live earlier process show that the start adopted the announced
      // Supervisor instead of spawning another.
      EXPECT_EQ(log, "");
      EXPECT_EQ(status.state, SupervisorState::running);
      EXPECT_TRUE(status.owned_by_app);
      EXPECT_FALSE(*earlier.has_ended());
      stop_supervisor(*shell);
    } else {
      // Only the beginning is compared, since the pid changes from run to run. The order matters:
      // the old one is stopped before the new one is started.
      EXPECT_TRUE(log.starts_with(
          "[vantrel-desktop] stopping the Supervisor an earlier run of this app started\n"
          "[vantrel-desktop] started the Supervisor (pid "))
          << log;
      EXPECT_TRUE(*earlier.has_ended()) << "stopped before the new one started";
      auto recorded = owned_pid(m_home);
      ASSERT_TRUE(recorded.has_value());
      EXPECT_NE(*recorded, earlier.pid());
      EXPECT_EQ(wait_for_state(*shell, SupervisorState::running).state,
                SupervisorState::running);
      stop_supervisor(*shell);
    }
    EXPECT_TRUE(testing::eventually([&] { return *earlier.has_ended(); }));
    // Both cases share one home, so each has to leave it without a record or a running engine for
    // the next.
    EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
  }
}

TEST_F(StopSupervisor, ARecordThatNamesAnotherHomesEngineIsRemovedAndNeverActedOn) {
  // The shell of this home was killed; its engine's pid now belongs to the
  // engine of another home, which runs its own work.
  const fs::path root = make_checkout(m_dir.path() / "checkout");
  const fs::path other_home = m_dir.path() / "other-home";
  fs::create_directories(other_home);
  // It runs from the same checkout that this home's engine would use, so the program path cannot
  // tell the two apart; the home must.
  ChildProcess& other = start_by_hand(root / "apps/cli/bin/vantrel.js", {}, other_home);
  ASSERT_TRUE(testing::eventually([&] { return read_discovery(other_home).has_value(); }));
  const pid_t pid = other.pid();
  const auto started = process_start_time(pid);
  ASSERT_TRUE(started.has_value());
  struct Case {
    const char* what;
    std::string record;
  };
  // The first record has no start time to compare. In the second, pid and start time both fit the
  // live process, so only its home can rule it out. The third is off by one in the start time as
  // well.
  const Case cases[] = {
      {"a record of an older shell, the pid alone", fmt::format(R"({{"pid":{}}})", pid)},
      {"the pid and its start time, but the process has another home",
       fmt::format(R"({{"pid":{},"startTime":{}}})", pid, *started)},
      {"the pid of a process that started at another time",
       fmt::format(R"({{"pid":{},"startTime":{}}})", pid, *started + 1)},
  };
  auto c = control(Checkout{root});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write_text(m_home / "desktop-owned.json", k.record);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(stop_unlisted_earlier_supervisor(*c));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json")) << "a record that does not match stays";

    // Its discovery files copied here, as if it were this home's engine:
    // the exit's stop leaves it alone too, and the status does not call it ours.
    fs::copy_file(other_home / "supervisor.json", m_home / "supervisor.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(other_home / "token", m_home / "token", fs::copy_options::overwrite_existing);
    write_text(m_home / "desktop-owned.json", k.record);
    EXPECT_FALSE(supervisor_status(*c).owned_by_app);
    // Written again because supervisor_status removes a record that does not match, and the stop
    // must get one to judge.
    write_text(m_home / "desktop-owned.json", k.record);
    ::testing::internal::CaptureStderr();
    stop_supervisor(*c);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
    // The next case begins with the check for an unlisted Supervisor, so the copied discovery
    // files must be gone by then.
    fs::remove(m_home / "supervisor.json");
    fs::remove(m_home / "token");
    EXPECT_FALSE(*other.has_ended()) << "the other home's engine was stopped";
  }
  EXPECT_TRUE(read_discovery(other_home).has_value());
}

TEST_F(StopSupervisor, NoStartSpawnsAnythingOnceTheExitHasBegun) {
  // The page may ask for a start while the exit stops the Supervisor.
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  refuse_further_starts(*c);
  ::testing::internal::CaptureStderr();
  // A refused start is not reported as a failure: it returns the plain stopped status, with no
  // child, no record and no log line.
  SupervisorStatus status = start_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status.state, SupervisorState::stopped);
  EXPECT_FALSE(c->lock()->child.has_value());
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
}

TEST_F(StopSupervisor, RecordedPidThatNoLongerRunsTheSupervisorIsNeverSignalled) {
  // The Supervisor is gone and its pid now belongs to an unrelated process.
  SpawnOptions options;
  // A live process that is no engine. The discovery files and the ownership record below all name
  // its pid, so only a look at the process itself can tell.
  options.program = "/bin/sleep";
  options.args = {"300"};
  auto other = spawn_process(options);
  ASSERT_TRUE(other.ok());
  // The handle moves into the fixture, so from here on the pid is read from there and not from
  // other.
  m_by_hand.push_back(std::move(*other));
  const pid_t pid = m_by_hand.back().pid();
  write_text(m_home / "supervisor.json",
             fmt::format(R"({{"url":"http://127.0.0.1:9","pid":{},"version":"1"}})", pid));
  write_text(m_home / "token", "t");
  ASSERT_TRUE(write_owned_pid(m_home, pid).ok());

  auto c = control(std::nullopt);
  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(*m_by_hand.back().has_ended());
}

}  // namespace
}  // namespace vantrel
