/*
 * Writes small scripts that pose as a login shell or as Node and runs them through
 * login_shell_path and check_node_version. The cases cover extra output, programs that cannot be
 * run, and programs that hang, the last with a limit of one second to keep the tests short.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fmt/format.h>

#include "supervisor/start.hpp"
#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::write_text;

class FakePrograms : public ::testing::Test {
 protected:
  TempDir m_dir;
  fs::path script(const std::string& name, const std::string& body) {
    fs::path path = m_dir.path() / name;
    write_text(path, "#!/bin/sh\n" + body, fs::perms(0755));
    return path;
  }
};

TEST_F(FakePrograms, LoginShellPathIsReadBetweenTheMarkersWhateverTheShellPrintsAround) {
  // Runs the command it is given, with a login shell's chatter around it.
  auto fake = script("greeting-shell", "echo 'Welcome!'\nPATH=/opt/node/bin:/usr/bin/\neval \"$2\"\necho bye\n");
  EXPECT_EQ(login_shell_path(fake.native()), "/opt/node/bin:/usr/bin/");
  EXPECT_EQ(login_shell_path(script("quiet-shell", "exit 0\n").native()), std::nullopt);
  EXPECT_EQ(login_shell_path((m_dir.path() / "missing-shell").native()), std::nullopt);
}

TEST_F(FakePrograms, LoginShellThatHangsIsKilledAtTheDeadline) {
  // $0 is the script's own path, so the pid file lands beside it. exec keeps the pid, so the
  // number written is also that of the sleep.
  auto fake = script("hanging-shell", "echo $$ > \"$0.pid\"\nexec sleep 300\n");
  EXPECT_EQ(login_shell_path(fake.native(), 1s), std::nullopt);
  const pid_t pid = static_cast<pid_t>(std::stol(testing::read_text(fake.native() + ".pid")));
  // Signal 0 only probes. A killed process that nobody has waited for would still be found, so a
  // failure here shows that it was reaped too.
  EXPECT_NE(::kill(pid, 0), 0) << "reaped after the kill";
}

TEST_F(FakePrograms, LoginShellsLeftoverHoldingItsOutputDoesNotHoldTheStart) {
  // The background sleep inherits the output pipe, so its end does not come when the shell exits.
  auto fake = script("leaky-shell", "sleep 300 &\neval \"$2\"\n");
  // Whatever the bound, the call comes back; the path printed before it is kept.
  auto path = login_shell_path(fake.native(), 1s);
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->empty());
}

TEST_F(FakePrograms, NodeVersionCheckAcceptsTwentyTwoTwelveAndSaysWhyOthersAreRefused) {
  auto good = script("node-22.12", "echo v22.12.0\n");
  EXPECT_TRUE(check_node_version(good).ok());

  // The blanks around the version are trimmed, and neither the text on standard error nor exit
  // code 1 changes the reason given.
  auto old = script("node-22.11", "echo '  v22.11.0  '\necho noise >&2\nexit 1\n");
  auto refused = check_node_version(old);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), old.native() + " is Node v22.11.0; the Supervisor needs 22.12 or newer.");

  auto missing = check_node_version(m_dir.path() / "no-node");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "Cannot run " + (m_dir.path() / "no-node").native() + ": No such file or directory (os error 2)");
}

TEST_F(FakePrograms, NodeVersionCheckThatHangsTimesOut) {
  auto hanging = script("node-hangs", "exec sleep 300\n");
  auto checked = check_node_version(hanging, 1s);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "Cannot run " + hanging.native() + ": timed out");
}

}  // namespace
}  // namespace vantrel
