// The whole road of an update through the state machine with the real feed
// backend: a loopback feed, a signed package, a stand-in AppImage.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

#include "feed_support/feed_fixture.hpp"
#include "updater/feed_install.hpp"
#include "updater/update_control.hpp"
#include "updater_fixture.hpp"

namespace vantrel {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a comparison
// with expected content then fails.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins the real feed backend, the update state and its control, with a fake supervisor and a
// recorded restart at the edges. The tests act only through the control, and the work runs on the
// runtime's executors, so they wait for a status instead of expecting it at once.
class UpdateRoad : public FeedFixture {
 protected:
  void SetUp() override {
    app_dir = home.path() / "Applications";
    fs::create_directories(app_dir);
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // its mode is set.
    std::ofstream(appimage) << "old program";
    ::chmod(appimage.c_str(), 0755);

    // The test's own name goes into the file names, which keeps the requests of different tests
    // apart when they are counted.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    server().put(name + ".AppImage", package);
    nlohmann::ordered_json manifest{
        {"version", "0.3.19"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server().url("/files/" + name + ".AppImage")},
            {"signature", base64(sign_file(key(), package, "timestamp:1700000000\tversion:0.3.19"))}}}}}};
    package_path = "/files/" + name + ".AppImage";

    FeedBackendOptions o = options();
    o.appimage = appimage;
    // Stands in for the real restart and only notes the program. It may be called from another
    // thread than the test's, hence the lock and the wake-up.
    o.restart = [this](const fs::path& program) {
      std::lock_guard lock(m_mutex);
      restarted_with = program;
      m_cv.notify_all();
    };
    UpdaterServices services{"0.3.18", make_backend(std::move(o)), supervisor, runtime.io.get_executor(),
                             runtime.pool.get_executor(), test_timing()};
    // The endpoint holds a {{channel}} placeholder. The manifest is published below as "stable",
    // so the check finds it only if that channel is filled in.
    state = create_updater_state(std::move(services), home.path(),
                                 {server().url("/files/" + name + ".{{channel}}.json")}, std::nullopt);
    server().put(name + ".stable.json", manifest.dump());
    control = std::make_unique<EnabledUpdateControl>(state);
  }

  // Polls until the condition holds or the time is up, then tests it once more. A timeout marks
  // the test as failed but still returns the last status, so the caller goes on.
  nlohmann::json wait_status(const std::function<bool(const nlohmann::json&)>& pred) {
    auto deadline = std::chrono::steady_clock::now() + k_patience;
    nlohmann::json s = control->status();
    while (!pred(s) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      s = control->status();
    }
    EXPECT_TRUE(pred(s)) << "the status never got there: " << s.dump();
    return s;
  }
  nlohmann::json wait_phase(std::string_view phase) {
    return wait_status([&](const nlohmann::json& s) { return s["phase"] == phase; });
  }
  bool task_running() { return state->locked([](UpdaterGuarded& g) { return g.task_running; }); }
  // The status is ignored here; the condition looks at the task flag, which is read under the
  // state's lock.
  void wait_no_task() {
    wait_status([&](const nlohmann::json&) { return !task_running(); });
  }
  long package_requests() {
    auto seen = server().requests();
    return std::count(seen.begin(), seen.end(), package_path);
  }

  TestHome home;
  fs::path app_dir;
  // Built from home, which is declared above and therefore exists first; swapping the two would
  // use it before it is made.
  fs::path appimage = home.path() / "Applications" / "Vantrel.AppImage";
  std::vector<uint8_t> package = package_bytes(200 * 1024, 3);
  std::string package_path;
  std::shared_ptr<FakeSupervisor> supervisor = std::make_shared<FakeSupervisor>();
  TestRuntime runtime;
  std::shared_ptr<UpdaterState> state;
  std::unique_ptr<EnabledUpdateControl> control;

  // Guards restarted_with, which the restart callback sets and the test waits for.
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::optional<fs::path> restarted_with;
};

TEST_F(UpdateRoad, AReleaseIsFoundWaitsForAQuietSupervisorIsInstalledAndRestartedInto) {
  control->check();
  auto found = wait_phase("available");
  EXPECT_EQ(found["update"]["version"], "0.3.19");
  // The phase can show before the task behind it has ended, so the end is awaited separately
  // before the next action.
  wait_no_task();

  supervisor->owned = true;
  supervisor->answer_tasks(R"({"tasks": [{"state": "in_progress"}, {"state": "done"}, {"state": "shipping"}]})");
  ASSERT_TRUE(control->install());
  auto waiting = wait_phase("waiting");
  // Of the three tasks, "in_progress" and "shipping" count as busy and "done" does not, which
  // gives 2.
  EXPECT_EQ(waiting["busyTasks"], 2);
  // The download is complete while the install waits, yet the program on disk is still the old
  // one.
  EXPECT_EQ(waiting["downloaded"], package.size());
  EXPECT_EQ(waiting["total"], package.size());
  EXPECT_EQ(read_text(appimage), "old program");

  // The engine goes quiet; a settings save makes the waiting task ask again.
  supervisor->answer_tasks(R"({"tasks": []})");
  ASSERT_TRUE(control->settings(R"({"checkHours": 12})"));
  wait_phase("installed");
  EXPECT_EQ(home.read("desktop-update.json"),
            R"({"from":"0.3.18","to":"0.3.19","restartSupervisor":true,"at":1700000000123})");
  EXPECT_EQ(read_text(appimage), std::string(package.begin(), package.end()));
  struct stat info {};
  ::stat(appimage.c_str(), &info);
  // The mask drops the file type and keeps the permission bits: the new program must have the mode
  // of the old one.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // One entry in the folder means that no temporary file or backup was left beside the program.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_dir), {}), 1);

  ASSERT_TRUE(control->restart());
  std::unique_lock lock(m_mutex);
  // The condition is tested before the wait begins, so a restart that came before the lock was
  // taken is not missed.
  ASSERT_TRUE(m_cv.wait_for(lock, k_patience, [&] { return restarted_with.has_value(); }));
  EXPECT_EQ(*restarted_with, appimage);
  EXPECT_EQ(supervisor->stop_calls, 1);
}

TEST_F(UpdateRoad, AFailedInstallDeletesTheMarkerAndKeepsThePackageForTheNextAttempt) {
  control->check();
  wait_phase("available");
  wait_no_task();
  // The check is finished and the release known, so only the install can trip over this.
  fs::remove_all(app_dir);  // the AppImage's folder is gone

  ASSERT_TRUE(control->install());
  wait_no_task();
  auto failed = control->status();
  // The release stays on offer next to the error, which is what makes a second install call
  // possible.
  EXPECT_EQ(failed["phase"], "available");
  EXPECT_EQ(failed["error"]["kind"], "install");
  EXPECT_EQ(failed["error"]["message"],
            std::string("The update could not be installed: ") + std::string(k_cannot_update_itself));
  EXPECT_FALSE(home.exists("desktop-update.json"));
  // The package was fetched before the install failed; the count must still be 1 after the second
  // attempt.
  EXPECT_EQ(package_requests(), 1);

  // The verified package is still held: no second download.
  fs::create_directories(app_dir);
  // The new attempt needs a program to replace, so the old one is put back first.
  std::ofstream(appimage) << "old program";
  ASSERT_TRUE(control->install());
  wait_phase("installed");
  EXPECT_EQ(package_requests(), 1);
  EXPECT_EQ(read_text(appimage), std::string(package.begin(), package.end()));
}

}  // namespace
}  // namespace vantrel
