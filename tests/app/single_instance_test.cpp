/*
 * Tests how a launch finds out that another instance is running, from a heartbeat record and from
 * a file lock, and what send_show_request leaves in the home. The heartbeat tests go from parsing
 * the text, through the decision with a made-up clock and probe, to real files in a temporary
 * home. The lock tests open the same file a second time and start a child process to see who holds
 * the lock. Heartbeat, lock and show request are separate files in one home folder.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "temp_dir.hpp"
#include "util/clock.hpp"
#include "util/files.hpp"
#include "util/process.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(Heartbeat, ParsesTheInstanceRecordStrictly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"pid":42,"updatedMs":1000})", true},
      {R"({"updatedMs":1000,"pid":42})", true},
      {R"({"pid":42,"updatedMs":1000,"extra":"x"})", true},
      {" {\"pid\":42,\"updatedMs\":1000}\n", true},
      {R"({"pid":42})", false},
      {R"({"pid":42,"pid":43,"updatedMs":1000})", false},
      {R"({"pid":42,"updatedMs":1000} trailing)", false},
      {R"({"pid":"42","updatedMs":1000})", false},
      {R"({"pid":42,"updatedMs":-1})", false},
      {R"({"pid":42,"updatedMs":1.5})", false},
      {R"([42,1000])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_instance(c.text).has_value(), c.ok) << c.text;
  // A negative pid still parses. The parser checks the form of the record, and instance_is_running
  // turns away pids such as 0 and -1.
  EXPECT_EQ(parse_instance(R"({"pid":-7,"updatedMs":5})")->pid, -7);
}

TEST(Heartbeat, CountsOnlyAFreshLiveForeignProcess) {
  constexpr uint64_t now = 1'000'000;
  constexpr int64_t own = 500;
  int probes = 0;
  // Replaces the real process check: it counts its calls and returns the chosen errno, 0 meaning
  // the process exists. err is captured by value because it ends with this call, while probes is
  // shared by reference.
  auto probe_with = [&](int err) {
    return [&probes, err](int64_t) {
      ++probes;
      return err;
    };
  };
  // The age limit is exclusive: with the clock at 1,000,000, an update at 990,001 is 9,999 old and
  // counts, one at 990,000 is 10,000 old and does not. 2,147,483,647 is the largest pid a signed
  // 32-bit number holds, so one more is refused without asking.
  struct Case {
    int64_t pid;
    uint64_t updated;
    uint64_t clock;
    int probe_errno;
    bool running;
  } cases[] = {
      {42, now - 9'999, now, 0, true},
      {42, now - 10'000, now, 0, false},
      {42, now + 60'000, now, 0, true},           // written in the future
      {42, 0, 0, 0, true},                         // own clock before the epoch
      {0, now, now, 0, false},
      {-1, now, now, 0, false},
      {2'147'483'647, now, now, 0, true},
      {2'147'483'648, now, now, 0, false},
      {own, now, now, 0, false},
      {42, now, now, EPERM, true},                 // someone else's process
      {42, now, now, ESRCH, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_is_running({c.pid, c.updated}, c.clock, own, probe_with(c.probe_errno)),
              c.running)
        << "pid " << c.pid << " updated " << c.updated;
  }
  // The table has already raised the counter, so it starts over. Pid 0 fails on its range and an
  // update at 0 on its age, both before the probe.
  probes = 0;
  instance_is_running({0, now}, now, own, probe_with(0));
  instance_is_running({42, 0}, now, own, probe_with(0));
  EXPECT_EQ(probes, 0) << "an ignored heartbeat must not signal anything";
}

TEST(Heartbeat, WritesACompactPrivateFileThatNamesThisProcess) {
  TempDir base;
  // Not created here, so the 0700 check below covers the folder that write_app_heartbeat makes
  // itself.
  fs::path home = base.path() / "home";
  write_app_heartbeat(home);
  auto text = read_file_limited(home / "desktop-app.json", 4096);
  ASSERT_TRUE(text.ok());
  auto instance = parse_instance(*text);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->pid, ::getpid());
  // Writing the parsed record again must give the same bytes, which ties the file to the one form
  // of instance_text.
  EXPECT_EQ(*text, instance_text(*instance));
  EXPECT_EQ(text->find(' '), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((home / "desktop-app.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Its own heartbeat never makes a launch defer.
  EXPECT_FALSE(find_running_instance(home));
}

TEST(Heartbeat, ALiveParentWithAFreshHeartbeatIsARunningInstance) {
  TempDir home;
  // The parent is alive and has another pid, which gives the real check a foreign instance without
  // starting one.
  Instance parent{static_cast<int64_t>(::getppid()), now_ms()};
  ASSERT_TRUE(write_file_atomic(home.path() / "desktop-app.json", instance_text(parent)).ok());
  EXPECT_TRUE(find_running_instance(home.path()));
  // A record cut short counts as no instance, although the parent still lives.
  ASSERT_TRUE(write_file_atomic(home.path() / "desktop-app.json", "{\"pid\":").ok());
  EXPECT_FALSE(find_running_instance(home.path()));
}

// Another open of the lock file stands for another launch: flock locks
// belong to the open file, so they conflict within one process too.
int lock_elsewhere(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  // LOCK_NB makes a held lock fail at once, where a plain LOCK_EX would block the test.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor, and closing it releases the lock.
  return fd;
}

TEST(InstanceLock, OneLaunchHoldsItForLifeAndNoChildInheritsIt) {
  TempDir base;
  const fs::path home = base.path() / "home";
  const fs::path file = home / "desktop-app.lock";
  fs::create_directories(home);

  int other = lock_elsewhere(file);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(hold_instance_lock(home)) << "a held lock must make the launch defer";
  ::close(other);

  EXPECT_TRUE(hold_instance_lock(home));
  // A fresh open and flock would conflict with the lock taken just above, so the second call has
  // to recognise its own hold.
  EXPECT_TRUE(hold_instance_lock(home)) << "asking again in the same process";
  EXPECT_EQ(lock_elsewhere(file), -1) << "the lock must stay held";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A child started now (a Supervisor, the opener) must not keep the lock
  // alive after this process ends.
  SpawnOptions options;
  // Sleeps long enough for its descriptor table to be read, and is killed afterwards.
  options.program = "/bin/sleep";
  options.args = {"30"};
  auto child = spawn_process(options);
  ASSERT_TRUE(child.ok());
  // Holds one symbolic link per open descriptor, each pointing at what was opened.
  const fs::path fds = fs::path("/proc") / std::to_string(child->pid()) / "fd";
  // posix_spawn returns once the child has run exec, so its table is final.
  for (const auto& entry : fs::directory_iterator(fds)) {
    // With ec, an entry that cannot be read gives an empty path instead of an exception, and an
    // empty path is not the lock file.
    std::error_code ec;
    EXPECT_NE(fs::read_symlink(entry.path(), ec), file) << entry.path();
  }
  ::kill(child->pid(), SIGKILL);
  (void)child->wait();
}

TEST(InstanceLock, AHomeThatCannotHoldTheFileLeavesTheDecisionToTheHeartbeat) {
  TempDir base;
  // A folder where the lock file should be: it cannot be opened for writing.
  fs::create_directories(base.path() / "home" / "desktop-app.lock");
  // A file that cannot be opened proves no other launch, so the answer is true.
  EXPECT_TRUE(hold_instance_lock(base.path() / "home"));
  // A missing home is made, as the heartbeat would make it.
  EXPECT_TRUE(hold_instance_lock(base.path() / "new-home"));
  EXPECT_TRUE(fs::exists(base.path() / "new-home" / "desktop-app.lock"));
}

TEST(ShowRequest, IsTheDecimalClockAndNothingElse) {
  TempDir home;
  uint64_t before = now_ms();
  send_show_request(home.path());
  auto text = read_file_limited(home.path() / "desktop-show", 64);
  ASSERT_TRUE(text.ok());
  EXPECT_GE(std::stoull(*text), before);
  // stoull stops at the first character that is not a digit, so only this check rules out a
  // newline or other text after the number.
  EXPECT_EQ(text->find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
