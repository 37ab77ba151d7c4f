/*
 * Starts real shell and sleep processes through spawn_process and run_captured and checks what the
 * child sees and what the caller gets back. shell() builds the options for most cases.
 * run_captured takes them with a time limit and returns the collected output with an optional exit
 * status, while spawn_process hands over a child that the test signals and waits for itself. A
 * failed start arrives as an error text, so ok() has to be checked before the result is read.
 */
#include "util/process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Both streams are pipes so that run_captured can collect them. Standard input keeps the
// SpawnOptions default, which the `read` test at the end relies on.
SpawnOptions shell(std::string script, Detach detach = Detach::process_group) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  options.out = ChildOutput::pipe();
  options.err = ChildOutput::pipe();
  options.detach = detach;
  return options;
}


TEST(SpawnProcess, ChildInheritsNoDescriptorAboveTwo) {
  // Sockets and pipes made without close-on-exec, as Asio makes its sockets.
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_GE(sock, 0);
  // The inode number is what ties this socket to the "socket:[inode]" text that /proc shows for
  // it.
  struct stat st {};
  ::fstat(sock, &st);

  // `$$` is the shell's own pid, so the listing shows the shell's descriptors and not those of ls
  // or readlink.
  auto run = run_captured(shell("ls /proc/$$/fd; for f in /proc/$$/fd/*; do readlink $f; done"), 60s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->out.find(fmt::format("socket:[{}]", st.st_ino)), std::string::npos) << run->out;
  // ls sorts its names and writes one per line into a pipe, so the three standard descriptors are
  // the first six characters. This alone would still pass with more descriptors after them, hence
  // the separate look for a line "3".
  EXPECT_EQ(run->out.substr(0, 6), "0\n1\n2\n") << run->out;
  EXPECT_EQ(run->out.find("\n3\n"), std::string::npos) << run->out;
  ::close(sock);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SpawnProcess, ChildGetsTheEnvironmentWorkingDirectoryAndAGroupOfItsOwn) {
  TempDir dir;
  // Prints value|directory|process group|pid. Field 5 of /proc/<pid>/stat is the process group id;
  // cutting at blanks works because the command name before it, "(sh)", holds none.
  auto options = shell("echo \"$VANTREL_TEST_VALUE|$(pwd)|$(cut -d' ' -f5 /proc/$$/stat)|$$\"");
  options.set_env = {{"VANTREL_TEST_VALUE", "set here"}, {"PATH", "/usr/bin:/bin"}};
  options.working_dir = dir.path();
  auto run = run_captured(options, 60s);
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_TRUE(run->status);
  EXPECT_EQ(exit_status_text(*run->status), "exit status: 0");
  auto fields = run->out;
  // The last field ends with echo's newline, which the length size() - bar3 - 2 leaves out: for
  // "a|b|12|12\n" bar3 is 6 and the size 10, so 2 characters remain.
  auto bar1 = fields.find('|'), bar2 = fields.find('|', bar1 + 1), bar3 = fields.find('|', bar2 + 1);
  ASSERT_NE(bar3, std::string::npos) << fields;
  EXPECT_EQ(fields.substr(0, bar1), "set here");
  EXPECT_EQ(fs::path(fields.substr(bar1 + 1, bar2 - bar1 - 1)), dir.path());
  // Its process group id is its own pid.
  EXPECT_EQ(fields.substr(bar2 + 1, bar3 - bar2 - 1), fields.substr(bar3 + 1, fields.size() - bar3 - 2));
}

TEST(SpawnProcess, ChildStartsWithNoBlockedSignals) {
  // The shell's signal thread blocks SIGTERM in every thread; the Supervisor
  // must still be stoppable with it.
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old), 0);
  SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"60"};
  // A signal mask survives fork and exec. If the spawn did not clear it, sleep would keep SIGTERM
  // pending and the wait() below would last the full 60 seconds.
  auto child = spawn_process(options);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(child.ok()) << child.error();
  ASSERT_TRUE(child->signal(SIGTERM).ok());
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(exit_status_text(*status), "signal: 15 (SIGTERM)");
  // Once reaped, its pid may belong to somebody else: no more signals.
  EXPECT_FALSE(child->signal(SIGTERM).ok());
}

TEST(SpawnProcess, MissingProgramFailsWithTheSystemReason) {
  SpawnOptions options;
  options.program = "/nonexistent/vantrel-node";
  auto child = spawn_process(options);
  ASSERT_FALSE(child.ok());
  // The failed exec is reported by the spawn itself, not by a child that starts and then exits
  // with a code.
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

TEST(RunCaptured, KillsTheWholeGroupWhenSomethingLeftBehindHoldsTheOutput) {
  TempDir dir;
  const fs::path pid_file = dir.path() / "grandchild.pid";
  // The child prints and ends at once; its background grandchild keeps stdout open.
  auto run = run_captured(shell(fmt::format("sleep 300 & echo $! > {}; echo done", pid_file.native())), 2s);
  ASSERT_TRUE(run.ok()) << run.error();
  // A status is present although the output had not reached its end by the 2 second limit: the
  // shell's exit and the end of its output are judged separately.
  EXPECT_TRUE(run->status) << "the child itself ended in time";
  EXPECT_EQ(run->out, "done\n");
  const pid_t grandchild = static_cast<pid_t>(std::stol(testing::read_text(pid_file)));
  // The grandchild is not a child of this process, so it cannot be waited for here, and the test
  // polls until it is gone.
  EXPECT_TRUE(testing::eventually([&] { return testing::not_running(grandchild); }));
}

TEST(RunCaptured, GivesNoStatusForAChildKilledAtTheDeadline) {
  // With exec, sleep takes the shell's place and pid, so the process running at the deadline is
  // the child itself.
  auto run = run_captured(shell("echo started; exec sleep 300"), 1s);
  ASSERT_TRUE(run.ok()) << run.error();
  // Reaching the deadline is not an error: the run is ok, keeps the output so far, and only lacks
  // a status.
  EXPECT_FALSE(run->status);
  EXPECT_EQ(run->out, "started\n");
}

TEST(RunCaptured, KeepsAtMostTheLimitAndStillDrainsTheRest) {
  // A million bytes is more than a pipe holds by default. If reading stopped at the limit of 1000,
  // head would block, echo would not run, and there would be neither a status nor "err".
  auto run = run_captured(shell("head -c 1000000 /dev/zero; echo err >&2"), 60s, 1000);
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_TRUE(run->status);
  EXPECT_EQ(run->out.size(), 1000u);
  EXPECT_EQ(run->err, "err\n");
}

TEST(ChildProcess, TryWaitReportsTheEndWithoutBlocking) {
  auto child = spawn_process(shell("read line; exit 3"));
  ASSERT_TRUE(child.ok());
  // Standard input is the null device, so `read` ends at once.
  ASSERT_TRUE(testing::eventually([&] {
    auto ended = child->try_wait();
    return ended.ok() && ended->has_value();
  }));
  // Asking again after the end was already reported must give the same status. The first star
  // unwraps the result, the second the optional.
  EXPECT_EQ(exit_status_text(**child->try_wait()), "exit status: 3");
}

}  // namespace
}  // namespace vantrel
