/*
 * Checks exec_program by what reaches the program it starts. The first test forks, gives the child
 * unusual signal state and a stray descriptor, and lets it become a shell script that writes down
 * what it received; the parent waits and compares the record. The second calls exec_program in the
 * test process itself, which can go on only because the path does not exist and the call returns.
 */
#include "updater/feed_restart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "temp_dir.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The "installed program": records what it was started with.
// The "installed program": records what it was started with. Builtins only,
// read before the shell forks anything, so the masks are the inherited ones.
constexpr std::string_view k_recorder = R"(#!/bin/sh
out="$RECORD_TO"
while read -r line; do
  case "$line" in SigBlk:*|SigIgn:*) printf '%s\n' "$line";; esac
done < /proc/self/status > "$out.masks"
for a in "$0" "$@"; do printf 'arg=%s\n' "$a"; done > "$out"
printf 'env=%s\n' "$RESTART_MARK" >> "$out"
while read -r line; do printf '%s\n' "$line"; done < "$out.masks" >> "$out"
[ -e /proc/$$/fd/47 ] && echo 'fd47=open' >> "$out"
echo done >> "$out"
)";

TEST(Restart, TheProgramReplacesTheProcessWithArgumentsEnvironmentAndAFreshSignalState) {
  TempDir dir;
  const fs::path program = dir.path() / "installed";
  const fs::path record = dir.path() / "record";
  // The unnamed stream is closed at the end of this statement; Linux refuses to execute a file
  // that is still open for writing.
  std::ofstream(program) << k_recorder;
  fs::permissions(program, fs::perms::owner_all);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("RECORD_TO", record.c_str(), 1);
    ::setenv("RESTART_MARK", "kept", 1);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // Whatever the test runner ignores, only our SIGPIPE is left to see.
    for (int sig = 1; sig < 32; ++sig) ::signal(sig, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    ::dup2(::open("/dev/null", O_RDONLY), 47);  // a descriptor without close-on-exec
    // The space and the empty string show that arguments are handed over one by one: joined into a
    // command line, they would be split or lost.
    auto failed = exec_program(program, {"--flag", "two words", ""});
    ::_exit(failed ? 0 : 99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "exec_program returned";

  // The match is exact, so an fd47=open line before done would fail it: descriptor 47 must not
  // reach the new program. The zero masks show that SIGTERM and SIGUSR1 are no longer blocked, nor
  // SIGPIPE ignored.
  EXPECT_EQ(read_text(record),
            "arg=" + program.string() +
                "\narg=--flag\narg=two words\narg=\nenv=kept\n"
                "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\ndone\n");
}

TEST(Restart, AFailedExecReturnsAndLeavesTheSignalMaskAsItWas) {
  sigset_t blocked, before, after;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  auto started = exec_program("/nonexistent/vantrel", {});
  ::pthread_sigmask(SIG_SETMASK, &before, &after);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("/nonexistent/vantrel"), std::string::npos) << started.error();
  // The call that restored the old mask also stored the one it replaced, so after holds what
  // exec_program left behind.
  EXPECT_TRUE(sigismember(&after, SIGUSR2));
}

}  // namespace
}  // namespace vantrel
