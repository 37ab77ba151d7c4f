/*
 * Checks how the Supervisor's condition is put together for display: the tail of its log, the
 * wording of an exit status, the overall status and its JSON form. The status tests start no
 * Supervisor; they write discovery files and ownership records into a temporary home and ask
 * supervisor_status what it makes of them. That call is more than a read: it removes an ownership
 * record that does not match, and it clears the stored last error once a Supervisor is connected.
 */
#include "supervisor/status.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using testing::write_text;

TEST(LogTail, KeepsTheLastTwelveNonBlankLinesCutToFourHundredCharacters) {
  std::string log;
  for (int i = 1; i <= 20; ++i) log += fmt::format("line {}\n \t\n\n", i);
  auto tail = log_tail(log);
  ASSERT_EQ(tail.size(), 12u);
  EXPECT_EQ(tail.front(), "line 9");
  EXPECT_EQ(tail.back(), "line 20");

  std::string e_acute;
  // This character takes two bytes in UTF-8, so 400 of them fill 800 bytes; a cut at 400 bytes
  // would keep only 200.
  for (int i = 0; i < 1000; ++i) e_acute += "\xc3\xa9";
  // Covers line ends too: the carriage return before a newline is dropped, leading spaces stay,
  // and a last line without a newline still counts.
  tail = log_tail(std::string(1000, 'a') + "\r\n" + e_acute + "\n  indented\r\nlast without end");
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[0], std::string(400, 'a'));
  EXPECT_EQ(tail[1], e_acute.substr(0, 800));  // 400 characters, never half of one
  EXPECT_EQ(tail[2], "  indented");
  EXPECT_EQ(tail[3], "last without end");

  // A byte that is not valid UTF-8 empties the whole tail, including the good line before it.
  EXPECT_TRUE(log_tail("fine\nbroken \xff byte\n").empty());
  EXPECT_TRUE(log_tail("").empty());
}

TEST(ExitStatusText, NamesTheCodeOrTheSignal) {
  struct Case {
    int raw;
    std::string text;
  };
  // Raw wait statuses as Linux encodes them: the exit code sits in the second byte, so 101 << 8
  // means exit code 101. An ending signal sits in the low seven bits, with 0x80 added when core
  // was dumped.
  const Case cases[] = {
      {0, "exit status: 0"},
      {1 << 8, "exit status: 1"},
      {101 << 8, "exit status: 101"},
      {SIGKILL, "signal: 9 (SIGKILL)"},
      {SIGTERM, "signal: 15 (SIGTERM)"},
      {SIGABRT | 0x80, "signal: 6 (SIGABRT) (core dumped)"},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_status_text(ExitStatus(c.raw)), c.text);
}

class StatusWithoutChild : public ::testing::Test {
 protected:
  TempDir m_dir;
  fs::path m_home = m_dir.path() / "home";
  // Makes the home look like that of a running Supervisor. Nothing has to answer at the address:
  // the two files and a live pid are enough for a connection here.
  void connect_to(int pid) {
    write_text(m_home / "supervisor.json",
               fmt::format(R"({{"url":"http://127.0.0.1:1","pid":{},"version":"1"}})", pid));
    write_text(m_home / "token", "t\n");
  }
};

TEST_F(StatusWithoutChild, NoPlanAndNoSupervisorSaysWhatToDo) {
  auto control = SupervisorControl::create(m_home, std::nullopt);
  auto status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::stopped);
  EXPECT_FALSE(status.can_start);
  EXPECT_EQ(status.error,
            "The app could not find the Supervisor it ships with (or a Vantrel checkout). Reinstall "
            "Vantrel, set VANTREL_REPO_ROOT, or run `vantrel serve` with VANTREL_HOME=" +
                m_home.native());
  EXPECT_FALSE(status.owned_by_app);
  EXPECT_FALSE(status.attached);
  EXPECT_EQ(status.log_file, std::nullopt);
  EXPECT_TRUE(status.log_tail.empty());
  // The could-not-find text is never stored as the last error.
  EXPECT_FALSE(control->lock()->last_error);
}

TEST_F(StatusWithoutChild, ConnectedSupervisorIsAttachedUnlessRecordedAsOurs) {
  auto control = SupervisorControl::create(m_home, std::nullopt);
  // The test's own pid is sure to name a live process.
  connect_to(static_cast<int>(::getpid()));
  auto status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::running);
  EXPECT_TRUE(status.attached);
  EXPECT_FALSE(status.owned_by_app);
  EXPECT_EQ(status.error, std::nullopt);

  // A record that names a process that is no engine of this home (this
  // test, started with no such home) is no claim: it is removed.
  ASSERT_TRUE(write_owned_pid(m_home, ::getpid()).ok());
  status = supervisor_status(*control);
  EXPECT_FALSE(status.owned_by_app);
  EXPECT_TRUE(status.attached);
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));

  // A valid record without a token file is no connection.
  fs::remove(m_home / "token");
  status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::stopped);
  EXPECT_FALSE(status.owned_by_app);
}

TEST_F(StatusWithoutChild, LastErrorShowsAsFailedWithTheLogTailUntilASupervisorConnects) {
  auto control = SupervisorControl::create(m_home, Checkout{"/nowhere"});
  write_text(control->log_file(), "booting\n\nboom\n");
  // Set by hand in place of a start that failed.
  control->lock()->last_error = "Cannot run node: nope";
  auto status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::failed);
  EXPECT_EQ(status.error, "Cannot run node: nope");
  EXPECT_EQ(status.log_tail, (std::vector<std::string>{"booting", "boom"}));
  // Having a launch plan is enough for this, even after a failure.
  EXPECT_TRUE(status.can_start);

  connect_to(static_cast<int>(::getpid()));
  status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::running);
  EXPECT_EQ(status.error, std::nullopt);
  EXPECT_TRUE(status.log_tail.empty());
  // The stored error itself is gone, so the old failure cannot return when this Supervisor goes
  // away later.
  EXPECT_FALSE(control->lock()->last_error);
}

TEST_F(StatusWithoutChild, ASupervisorThatMissedItsHealthProbeIsNotAnsweringUntilItAnswers) {
  auto control = SupervisorControl::create(m_home, std::nullopt);
  connect_to(static_cast<int>(::getpid()));
  // A verdict is kept with the address it was made for, and counts only while discovery names that
  // same address.
  control->record_health("http://127.0.0.1:1", false);
  auto status = supervisor_status(*control);
  EXPECT_EQ(status.state, SupervisorState::not_answering);
  EXPECT_EQ(status.to_json()["state"], "not_answering");
  EXPECT_EQ(supervisor_state_name(status.state), "Not answering");
  EXPECT_TRUE(status.attached);

  // A verdict on an earlier address says nothing about the Supervisor there now.
  control->record_health("http://127.0.0.1:2", false);
  // The verdict on port 2 has replaced the one on port 1, so the current address no longer counts
  // as failing.
  EXPECT_EQ(supervisor_status(*control).state, SupervisorState::running);
  control->record_health("http://127.0.0.1:1", false);
  control->record_health("http://127.0.0.1:1", true);
  EXPECT_EQ(supervisor_status(*control).state, SupervisorState::running);

  // Gone altogether: stopped, whatever the last verdict was.
  control->record_health("http://127.0.0.1:1", false);
  // Without the token there is no connection, and that outweighs the failed verdict just recorded.
  fs::remove(m_home / "token");
  EXPECT_EQ(supervisor_status(*control).state, SupervisorState::stopped);
}

TEST(SupervisorStatusJson, KeepsItsKeyOrder) {
  SupervisorStatus status;
  status.state = SupervisorState::starting;
  status.owned_by_app = false;
  status.home = "/h";
  status.can_start = true;
  status.log_file = "/h/logs/desktop-supervisor.log";
  status.log_tail = {"a", "b"};
  // Comparing the whole text pins the order as well as the names. An unset error is written as
  // null and not left out; attached was never set and shows its default.
  EXPECT_EQ(status.to_json().dump(),
            R"({"state":"starting","ownedByApp":false,"home":"/h","canStart":true,"error":null,)"
            R"("logFile":"/h/logs/desktop-supervisor.log","logTail":["a","b"],"attached":false})");
  status.state = SupervisorState::failed;
  status.error = "x";
  status.log_file.reset();
  status.log_tail.clear();
  EXPECT_EQ(status.to_json()["state"], "failed");
  EXPECT_EQ(status.to_json()["logTail"].dump(), "[]");
  EXPECT_EQ(status.to_json()["logFile"].dump(), "null");
}

}  // namespace
}  // namespace vantrel
