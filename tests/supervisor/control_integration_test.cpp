#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "standin_fixture.hpp"
#include "supervisor/start.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::write_text;

class SupervisorControlWithStandin : public testing::StandinTest {
 protected:
  // The child's environment, one "NAME=value" per entry.
  static std::vector<std::string> environ_of(pid_t pid) {
    // The kernel gives this file as entries that each end in a NUL byte, so the text is split by
    // hand below rather than by lines.
    std::string raw = read_text(fmt::format("/proc/{}/environ", pid));
    std::vector<std::string> entries;
    size_t start = 0;
    // For "A=1\0B=2\0" the ends are found at 3 and 7, and the search from 8 finds nothing more,
    // which leaves two entries. Bytes after the last NUL would be dropped.
    for (size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1)
      entries.push_back(raw.substr(start, end - start));
    return entries;
  }
  // Compares the whole "NAME=value" text, so a variable with the right name but another value does
  // not count.
  static bool has(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }
};

TEST_F(SupervisorControlWithStandin, AttachesToOneStartedByHandAndNeverSignalsIt) {
  ChildProcess& by_hand = start_by_hand(testing::standin_dir() / "standin.mjs");
  // The control is made only once the discovery files can be read; otherwise the first status
  // below could come before the Supervisor has announced itself.
  ASSERT_TRUE(wait_for_discovery());
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});

  auto status = supervisor_status(*c);
  EXPECT_EQ(status.state, SupervisorState::running);
  EXPECT_TRUE(status.attached);
  EXPECT_FALSE(status.owned_by_app);
  EXPECT_EQ(status.error, std::nullopt);
  EXPECT_EQ(status.log_file, std::nullopt);

  ::testing::internal::CaptureStderr();
  // The three calls share one capture, and the expected text is a single line. The comparison
  // therefore also shows that the later start and the stop print nothing about a Supervisor that
  // is merely attached.
  ensure_supervisor(c);
  status = start_supervisor(*c);
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] a Supervisor already runs: using it\n");
  EXPECT_TRUE(status.attached);
  // The ownership record is what marks a Supervisor as started by this app. Writing one here would
  // make a process started by hand look like the app's own.
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
  EXPECT_FALSE(*by_hand.has_ended());
  EXPECT_TRUE(read_discovery(m_home));
}

TEST_F(SupervisorControlWithStandin, StartsThroughTheCheckoutPlanAndStopsWithSigterm) {
  const fs::path root = make_checkout(m_dir.path() / "checkout");
  auto c = control(Checkout{root});
  auto started = start_supervisor(*c);
  // The start may return while the process is still coming up, so only failure is ruled out here
  // and the running state is waited for further down.
  ASSERT_NE(started.state, SupervisorState::failed) << started.error.value_or("");
  EXPECT_EQ(started.log_file, c->log_file().native());
  // Relies on the ownership record being on disk by the time start_supervisor returns; the
  // discovery file may not be there yet.
  const pid_t pid = static_cast<pid_t>(*owned_pid(m_home));

  auto status = wait_for_state(*c, SupervisorState::running);
  ASSERT_EQ(status.state, SupervisorState::running) << fmt::format("{}", fmt::join(status.log_tail, "\n"));
  EXPECT_TRUE(status.owned_by_app);
  EXPECT_FALSE(status.attached);
  EXPECT_EQ(discovery_pid(m_home), pid);

  // How it was started: its own group, the checkout as working directory,
  // the home, search path and compile cache in its environment.
  EXPECT_EQ(::getpgid(pid), pid);
  // A checkout plan runs in the checkout root, while the shipped layout tested further down runs
  // in the home.
  EXPECT_EQ(fs::read_symlink(fmt::format("/proc/{}/cwd", pid)), root);
  auto env = environ_of(pid);
  EXPECT_TRUE(has(env, "VANTREL_HOME=" + m_home.native()));
  EXPECT_TRUE(has(env, "NODE_COMPILE_CACHE=" + (m_home / "cache/node-compile").native()));
  // The search path differs between machines, so the test asks only that it is set and begins with
  // an absolute folder.
  EXPECT_TRUE(std::any_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("PATH=/"); }));
  // Modes are octal: 0600 and 0700 keep the log and the folders to their owner.
  EXPECT_EQ(testing::mode_of(c->log_file()), 0600u);
  EXPECT_EQ(testing::mode_of(m_home / "logs"), 0700u);
  EXPECT_EQ(testing::mode_of(m_home / "cache"), 0700u);
  EXPECT_NE(read_text(c->log_file()).find("[stand-in] listening on http://127.0.0.1:"), std::string::npos);

  ::testing::internal::CaptureStderr();
  stop_supervisor(*c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] stopping the Supervisor this app started\n");
  // Checked without polling, so stop_supervisor has to return only after the process has ended.
  EXPECT_TRUE(testing::not_running(pid));
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
  EXPECT_FALSE(fs::exists(m_home / "supervisor.json")) << "the stand-in removes its files on SIGTERM";
  EXPECT_EQ(supervisor_status(*c).state, SupervisorState::stopped);
}

TEST_F(SupervisorControlWithStandin, StartWhileItsSupervisorIsExitingWaitsForItThenStartsAnother) {
  // It removes its files at once on SIGTERM and ends a while later.
  ::setenv("VANTREL_STANDIN_EXIT_DELAY_MS", "3000", 1);
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  (void)start_supervisor(*c);
  ASSERT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
  const pid_t old = static_cast<pid_t>(*owned_pid(m_home));
  // The signal goes around the control, which still holds the child and its ownership record and
  // has to notice the exit by itself.
  ASSERT_EQ(::kill(old, SIGTERM), 0) << "asked to end from outside";
  ASSERT_TRUE(testing::eventually([&] { return !read_discovery(m_home).has_value(); }));
  // The files are gone but the process lives on for up to 3000 ms. A live child without discovery
  // files reads as starting, the same as one that has not announced itself yet.
  ASSERT_EQ(supervisor_status(*c).state, SupervisorState::starting) << "its files are gone first";

  ::testing::internal::CaptureStderr();
  // Called inside that window. The call has to outlast the old process, since the old pid is
  // checked right after it without polling.
  SupervisorStatus status = start_supervisor(*c);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Only the beginning is compared, because the new pid that follows is not known in advance.
  EXPECT_TRUE(log.starts_with("[vantrel-desktop] the Supervisor this app started is exiting: "
                              "starting again once it has\n"
                              "[vantrel-desktop] started the Supervisor (pid "))
      << log;
  EXPECT_TRUE(testing::not_running(old));
  EXPECT_EQ(status.state, SupervisorState::starting);
  EXPECT_EQ(status.error, std::nullopt);
  // Stops the test if there is no record, as the next line dereferences it.
  ASSERT_TRUE(owned_pid(m_home).has_value());
  EXPECT_NE(*owned_pid(m_home), old);
  EXPECT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
  stop_supervisor(*c);
}

TEST_F(SupervisorControlWithStandin, StartsThroughAShippedLayout) {
  // vantrel-node beside the executable, the engine in the resource directory.
  const fs::path bin = m_dir.path() / "install/bin";
  const fs::path resources = m_dir.path() / "install/lib/Vantrel";
  fs::create_directories(bin);
  // A real copy is needed: /proc/<pid>/exe resolves links, so a symlink here would show the
  // original Node and the check on the executable would fail.
  fs::copy_file(testing::node22(), bin / "vantrel-node");
  write_text(resources / "engine/vantrel.mjs",
             fmt::format("import {};\n", nlohmann::json("file://" + (testing::standin_dir() / "standin.mjs").native()).dump()));
  // The vantrel-desktop file is never created. Its path serves to locate the vantrel-node beside
  // it.
  LaunchPlanInputs inputs{std::nullopt, resources, bin / "vantrel-desktop", m_dir.path() / "src"};
  auto plan = choose_launch_plan_from(inputs);
  ASSERT_TRUE(plan && std::holds_alternative<Bundled>(*plan));

  ::unsetenv("VANTREL_NODE");  // the shipped runtime needs none
  auto c = control(plan);
  auto started = start_supervisor(*c);
  ASSERT_NE(started.state, SupervisorState::failed) << started.error.value_or("");
  auto status = wait_for_state(*c, SupervisorState::running);
  ASSERT_EQ(status.state, SupervisorState::running) << fmt::format("{}", fmt::join(status.log_tail, "\n"));
  EXPECT_TRUE(status.owned_by_app);
  const pid_t pid = static_cast<pid_t>(*discovery_pid(m_home));
  EXPECT_EQ(fs::read_symlink(fmt::format("/proc/{}/cwd", pid)), m_home);
  EXPECT_EQ(fs::read_symlink(fmt::format("/proc/{}/exe", pid)), bin / "vantrel-node");
  stop_supervisor(*c);
  EXPECT_TRUE(testing::not_running(pid));
}

TEST_F(SupervisorControlWithStandin, SupervisorThatExitsAtOnceShowsFailedWithItsExitAndLogTail) {
  ::setenv("VANTREL_STANDIN_EXIT_CODE", "3", 1);
  ::setenv("VANTREL_STANDIN_LOG_LINES", "20", 1);
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  auto started = start_supervisor(*c);
  // The child may end before or after the start returns, so starting and failed are both accepted
  // here.
  ASSERT_NE(started.state, SupervisorState::running);

  auto status = wait_for_state(*c, SupervisorState::failed);
  ASSERT_EQ(status.state, SupervisorState::failed);
  EXPECT_EQ(status.error, "The Supervisor exited (exit status: 3). See " + c->log_file().native());
  EXPECT_EQ(status.log_file, std::nullopt);
  ASSERT_EQ(status.log_tail.size(), 12u);
  EXPECT_EQ(status.log_tail.front(), "[stand-in] log line 10");
  EXPECT_EQ(status.log_tail.back(), "[stand-in] exiting with code 3");
  EXPECT_TRUE(status.can_start);

  // A new start begins a fresh log and clears the old error.
  ::unsetenv("VANTREL_STANDIN_EXIT_CODE");
  auto again = start_supervisor(*c);
  EXPECT_EQ(again.error, std::nullopt);
  // The first run's log held this text, so finding none of it shows that the new start did not
  // append to the old file.
  EXPECT_EQ(read_text(c->log_file()).find("log line"), std::string::npos);
  stop_supervisor(*c);
}

TEST_F(SupervisorControlWithStandin, StartThatCannotRunNodeFailsWithTheReasonAndSpawnsNothing) {
  // One control goes through three failing starts. Each step replaces the previous obstacle with
  // another, so the error must be the new one and not a leftover.
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  const fs::path old_node = m_dir.path() / "old-node";
  // A shell script that prints a version is enough to pose as Node. 22.11.0 lies just under the
  // required 22.12, and the execute bit lets it run at all.
  write_text(old_node, "#!/bin/sh\necho v22.11.0\n", fs::perms(0755));
  ::setenv("VANTREL_NODE", old_node.c_str(), 1);
  auto status = start_supervisor(*c);
  EXPECT_EQ(status.state, SupervisorState::failed);
  EXPECT_EQ(status.error, old_node.native() + " is Node v22.11.0; the Supervisor needs 22.12 or newer.");

  ::setenv("VANTREL_NODE", "/nonexistent/node", 1);
  status = start_supervisor(*c);
  EXPECT_EQ(status.error, "Cannot run /nonexistent/node: No such file or directory (os error 2)");

  ::setenv("VANTREL_NODE", testing::node22().c_str(), 1);
  // Node is acceptable again, so the start gets as far as its log folder, where a regular file
  // already has that name.
  write_text(m_home / "logs", "a file where the folder belongs");
  status = start_supervisor(*c);
  EXPECT_EQ(status.error, "Cannot create " + (m_home / "logs").native() + ": File exists (os error 17)");
  EXPECT_FALSE(fs::exists(m_home / "desktop-owned.json"));
  // The child is shared state of the control and is reached through lock().
  EXPECT_FALSE(c->lock()->child);
}

TEST_F(SupervisorControlWithStandin, StartWithoutAPlanRunsNothing) {
  auto c = control(std::nullopt);
  ::testing::internal::CaptureStderr();
  ensure_supervisor(c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vantrel-desktop] no Supervisor runs and this app cannot start one\n");
  auto status = start_supervisor(*c);
  // Without a plan nothing was attempted, so the state stays stopped and not failed, with the
  // reason in the error text.
  EXPECT_EQ(status.state, SupervisorState::stopped);
  EXPECT_NE(status.error->find("could not find the Supervisor it ships with"), std::string::npos);
  EXPECT_FALSE(fs::exists(c->log_file()));
}

TEST_F(SupervisorControlWithStandin, ChildInheritsNoneOfTheShellsSockets) {
  // A listening socket without close-on-exec, as Asio opens them.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  // The port stays 0 from the value initialization, which lets the kernel pick a free one.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  struct stat st {};
  ::fstat(listener, &st);
  // Links under /proc/<pid>/fd to a socket read "socket:[inode]", so inode 12345 gives
  // "socket:[12345]". The inode identifies the socket whatever descriptor number the child might
  // have it under.
  const std::string socket_link = fmt::format("socket:[{}]", st.st_ino);

  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  (void)start_supervisor(*c);
  ASSERT_EQ(wait_for_state(*c, SupervisorState::running).state, SupervisorState::running);
  const pid_t pid = static_cast<pid_t>(*discovery_pid(m_home));
  size_t descriptors = 0;
  for (const auto& fd : fs::directory_iterator(fmt::format("/proc/{}/fd", pid))) {
    std::error_code ec;
    // A descriptor can close between the listing and this read. The error code form then gives an
    // empty path, which differs from the socket's link, instead of throwing.
    EXPECT_NE(fs::read_symlink(fd.path(), ec).native(), socket_link);
    ++descriptors;
  }
  // Guards against a loop that saw nothing: beyond the three standard streams at least one more
  // descriptor must have been listed.
  EXPECT_GT(descriptors, 3u);
  stop_supervisor(*c);
  ::close(listener);
}

TEST_F(SupervisorControlWithStandin, TwoStartsAtOnceStartOneSupervisor) {
  ::setenv("VANTREL_STANDIN_START_DELAY_MS", "2000", 1);
  auto c = control(Checkout{make_checkout(m_dir.path() / "checkout")});
  SupervisorStatus first, second;
  ::testing::internal::CaptureStderr();
  // Each thread writes a variable of its own, and both are read only after the joins, so the
  // results need no lock.
  std::thread a([&] { first = start_supervisor(*c); });
  std::thread b([&] { second = start_supervisor(*c); });
  a.join();
  b.join();
  std::string log = ::testing::internal::GetCapturedStderr();
  // Equal first and last positions mean at most one match. They are also equal when there is none,
  // so the next line asks for at least one.
  EXPECT_EQ(log.find("started the Supervisor"), log.rfind("started the Supervisor")) << log;
  EXPECT_NE(log.find("started the Supervisor"), std::string::npos) << log;
  // Which thread gets to start the process is left open, so neither result may be a failure.
  EXPECT_NE(first.state, SupervisorState::failed);
  EXPECT_NE(second.state, SupervisorState::failed);
  stop_supervisor(*c);
}

}  // namespace
}  // namespace vantrel
