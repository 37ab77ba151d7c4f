/*
 * Runs the built vantrel-desktop program from a copied install layout and checks what it prints
 * and removes during startup. The fixture builds the layout in a temporary folder; run_until
 * starts the shell there, collects its standard error and kills it once the expected lines have
 * appeared. The tests then judge the collected text, and the files left in the home, after the
 * process is gone.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>

#include "supervisor/launch_plan.hpp"
#include "temp_dir.hpp"
#include "test_files.hpp"
#include "updater/restart_marker.hpp"
#include "util/clock.hpp"
#include "util/process.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::write_text;

// The shell copied into a shipped layout: bin/vantrel-desktop beside
// bin/vantrel-node, the engine under lib/Vantrel.
class ShippedShell : public ::testing::Test {
 protected:
  TempDir m_dir;
  fs::path m_bin = m_dir.path() / "bin";
  fs::path m_home = m_dir.path() / "home";

  void SetUp() override {
    ::unsetenv("VANTREL_REPO_ROOT");
    // copy_file does not create parent folders, so bin must exist before the copy.
    fs::create_directories(m_bin);
    fs::copy_file(fs::path(VANTREL_BINARY_DIR) / "vantrel-desktop", m_bin / "vantrel-desktop");
    // Never a real engine: this test looks at the choice, not at a start.
    write_text(m_bin / "vantrel-node", "#!/bin/sh\n[ \"$1\" = --version ] && echo v22.12.0\nexit 1\n",
               fs::perms(0755));
    write_text(m_dir.path() / "lib/Vantrel/engine/vantrel.mjs", "// engine\n");
  }

  // Runs the shell until every expected line is on its standard error (or a
  // generous limit passes), then ends it and its group.
  std::string run_until(const std::vector<std::string>& lines) {
    SpawnOptions options;
    options.program = m_bin / "vantrel-desktop";
    options.set_env = {{"VANTREL_HOME", m_home.native()}};
    options.err = ChildOutput::pipe();
    auto child = spawn_process(options);
    EXPECT_TRUE(child.ok()) << child.error();
    if (!child.ok()) return {};
    std::string err;
    // Searches the whole text again after each read, so a line split across two reads is still
    // found.
    auto seen_all = [&] {
      for (const auto& line : lines)
        if (err.find(line) == std::string::npos) return false;
      return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!seen_all() && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{child->stderr_pipe().get(), POLLIN, 0};
      // A quiet 100 ms goes back to the loop condition, so a silent shell cannot hold the test
      // past the deadline.
      if (::poll(&fd, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(fd.fd, buf, sizeof buf);
      // At end of file no more lines can come; the caller's expectations then report what is
      // lacking.
      if (n <= 0) break;
      err.append(buf, static_cast<size_t>(n));
    }
    (void)child->signal_group(SIGKILL);
    (void)child->wait();
    return err;
  }
};

TEST_F(ShippedShell, ChoosesTheBundledEngineBesideItAndLogsItsHome) {
  const std::string engine = fmt::format(
      "[vantrel-desktop] Supervisor engine: Bundled {{ node: {}, script: {} }}\n",
      quoted_path(m_bin / "vantrel-node"), quoted_path(m_dir.path() / "lib/Vantrel/engine/vantrel.mjs"));
  const std::string home = "[vantrel-desktop] Vantrel home: " + m_home.native() + "\n";
  std::string err = run_until({home, engine});
  EXPECT_NE(err.find(home), std::string::npos) << err;
  EXPECT_NE(err.find(engine), std::string::npos) << err;
  // npos is the largest value, so a missing engine line would pass this comparison; the two checks
  // above catch that.
  EXPECT_LT(err.find(home), err.find(engine)) << err;
}

TEST_F(ShippedShell, ConsumesAFreshRestartMarker) {
  // Stamped with the current time, because a stale marker is deleted without the log line.
  write_text(m_home / "desktop-update.json",
             serialize_restart_marker(RestartMarker{"0.3.17", "0.3.18", false, now_ms()}));
  std::string err = run_until({"[vantrel-desktop] updated from 0.3.17 to 0.3.18\n"});
  EXPECT_NE(err.find("[vantrel-desktop] updated from 0.3.17 to 0.3.18\n"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(m_home / "desktop-update.json"));
}

}  // namespace
}  // namespace vantrel
