/*
 * Drives the update state machine through its public calls, then compares the JSON status, the
 * backend's counters and the files in the home directory with what should be left. Checks and
 * downloads run on a background task, so a test scripts the backend and the supervisor first,
 * makes the call, and waits for a phase or for the task's end before it asserts. A closed gate
 * holds a scripted check or download so that the state in between can be read. A failed or
 * cancelled install falls back to available.
 */
#include "updater/update_control.hpp"

#include <gtest/gtest.h>

#include "updater/update_check.hpp"
#include "updater/update_install.hpp"
#include "updater_fixture.hpp"

namespace vantrel {
namespace {

using testing_support::DownloadScript;
using testing_support::release;
using testing_support::UpdaterFixture;

class CheckTransitions : public UpdaterFixture {};

TEST_F(CheckTransitions, CheckWhileCheckingIsRefusedAndAReleaseBecomesAvailable) {
  backend->script_check(release("0.3.19", std::nullopt, std::nullopt));
  // The closed gate keeps the first check in flight, so the second call is sure to meet it;
  // otherwise the first could end early and the second would start a check of its own.
  backend->check_gate.close();
  EXPECT_EQ(control->check()["phase"], "checking");
  backend->wait_for_checks(1);
  EXPECT_EQ(control->check()["phase"], "checking");
  backend->check_gate.open();
  auto s = wait_phase("available");
  EXPECT_EQ(backend->check_calls(), 1);
  EXPECT_EQ(backend->check_urls(), std::vector<std::string>{"https://updates.example.com/stable/latest.json"});
  // Missing notes become an empty string while a missing date stays null. The JSON library sorts
  // object keys, so the dumped text can be compared as a whole.
  EXPECT_EQ(s["update"].dump(), R"({"notes":"","publishedAt":null,"version":"0.3.19"})");
  EXPECT_EQ(s["lastChecked"], 1'700'000'000'123u);
  EXPECT_TRUE(s["error"].is_null());
}

TEST_F(CheckTransitions, EachAnswerSetsThePhaseAsTheTableSays) {
  const FeedFailure network{FeedFailureKind::http_client, "connection refused", {}, "https://u.example.com/x"};
  const FeedFailure platform{FeedFailureKind::no_platform, "no linux entry", {}, {}};
  struct Step {
    CheckOutcome answer;
    const char* phase;
    const char* update_version;  // nullptr: update is null
    const char* error_kind;      // nullptr: no error
  };
  // The rows share one fixture and run in order, so each starts from what the row before left. The
  // same network failure gives idle in the first row, available in the third, where 0.3.19 is
  // held, and idle again in the last, after NoNewerRelease has dropped the release.
  const Step steps[] = {
      {network, "idle", nullptr, "network"},           // nothing held
      {release("0.3.19"), "available", "0.3.19", nullptr},
      {network, "available", "0.3.19", "network"},     // the earlier release is kept
      {platform, "up_to_date", "0.3.19", "platform"},  // platform failures read as up to date
      {NoNewerRelease{}, "up_to_date", nullptr, nullptr},
      {network, "idle", nullptr, "network"},
  };
  for (const auto& step : steps) {
    backend->script_check(step.answer);
    control->check();
    wait_idle_task();
    auto s = control->status();
    EXPECT_EQ(s["phase"], step.phase);
    if (step.update_version) {
      EXPECT_EQ(s["update"]["version"], step.update_version);
    } else {
      EXPECT_TRUE(s["update"].is_null()) << s.dump();
    }
    if (step.error_kind) {
      EXPECT_EQ(s["error"]["kind"], step.error_kind);
    } else {
      EXPECT_TRUE(s["error"].is_null()) << s.dump();
    }
    // Failures stamp the time too: the very first row is a network error, and the field is already
    // set after it.
    EXPECT_EQ(s["lastChecked"], 1'700'000'000'123u);
  }
}

TEST_F(CheckTransitions, UnusableTemplateEndsTheCheckWithoutAskingTheFeed) {
  // The first template is good and only the second is not https, yet the backend must see no call:
  // one bad entry ends the check before the good one is tried.
  start({"https://ok.example.com/{{channel}}", "HTTP://updates.example.com/{{channel}}/latest.json"});
  home.write("app-updates.json", R"({"channel": "beta"})");
  testing::internal::CaptureStderr();
  control->check();
  wait_idle_task();
  std::string log = testing::internal::GetCapturedStderr();
  auto s = control->status();
  EXPECT_EQ(s["phase"], "idle");
  EXPECT_EQ(s["error"]["kind"], "other");
  EXPECT_EQ(s["error"]["message"], "update endpoint http://updates.example.com/beta/latest.json is not https");
  // The time stays null because the feed was not asked; a failed answer from it, by contrast,
  // would have set it.
  EXPECT_TRUE(s["lastChecked"].is_null());
  EXPECT_EQ(backend->check_calls(), 0);
  EXPECT_EQ(log, "");
}

TEST(ChannelEndpoint, FillsThePlaceholderAndAcceptsOnlyHttps) {
  struct Case {
    const char* tmpl;
    UpdateChannel channel;
    const char* want;  // the URL, or the error text
    bool ok;
  };
  const Case cases[] = {
      {"https://u.example.com/{{channel}}/latest.json", UpdateChannel::beta, "https://u.example.com/beta/latest.json", true},
      {"https://u.example.com/{{channel}}/latest.json", UpdateChannel::stable, "https://u.example.com/stable/latest.json", true},
      {"https://u.example.com/%7B%7Bchannel%7D%7D/x", UpdateChannel::beta, "https://u.example.com/beta/x", true},
      {"https://u.example.com/%7b%7bchannel%7d%7d/x", UpdateChannel::beta, "https://u.example.com/%7b%7bchannel%7d%7d/x", true},
      {"HTTPS://u.example.com/x", UpdateChannel::stable, "https://u.example.com/x", true},
      {"http://u.example.com/{{channel}}", UpdateChannel::stable, "update endpoint http://u.example.com/stable is not https", false},
      {"", UpdateChannel::stable, "bad update endpoint : ", false},
      {"not a url {{channel}}", UpdateChannel::beta, "bad update endpoint not a url beta: ", false},
  };
  for (const auto& c : cases) {
    auto got = channel_endpoint(c.tmpl, c.channel);
    ASSERT_EQ(got.ok(), c.ok) << c.tmpl;
    if (c.ok) {
      EXPECT_EQ(*got, c.want);
    } else {
      // Compares only the start of the text; whatever follows the final colon of a bad endpoint
      // message is left open.
      EXPECT_EQ(got.error().rfind(c.want, 0), 0u) << got.error();
    }
  }
}

class InstallTransitions : public UpdaterFixture {};

TEST_F(InstallTransitions, InstallBeforeACheckIsRefused) {
  auto refused = control->install();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "There is no update to install; check for one first.");
  EXPECT_EQ(control->status()["phase"], "idle");
  EXPECT_EQ(backend->download_calls(), 0);
}

TEST_F(InstallTransitions, DownloadsWaitsForQuietSupervisorInstallsAndRestarts) {
  find(release("0.3.19"));
  // An error from an earlier failure is cleared by install itself.
  state->locked([](UpdaterGuarded& g) { g.status.error = UpdateError{UpdateErrorKind::network, "x"}; });
  // With an owned supervisor the marker below says restartSupervisor true, and the final restart
  // stops it once.
  supervisor->owned = true;
  // Two of the three states count as running, in_progress and shipping, while done does not; this
  // is the 2 in busyTasks below.
  supervisor->answer_tasks(R"({"tasks":[{"state":"in_progress"},{"state":"done"},{"state":"shipping"}]})");
  backend->script_download({{100, 200}, 300, Package{'n', 'e', 'w'}});
  // The gate holds the download after its last piece, so the phase still reads downloading with
  // all 300 counted (100 and then 200).
  backend->download_gate.close();

  auto started = control->install();
  ASSERT_TRUE(started.ok());
  EXPECT_TRUE((*started)["error"].is_null());
  backend->wait_for_download_end();
  auto s = control->status();
  EXPECT_EQ(s["phase"], "downloading");
  EXPECT_EQ(s["downloaded"], 300);
  EXPECT_EQ(s["total"], 300);
  // A second install only renews the request.
  ASSERT_TRUE(control->install().ok());
  backend->download_gate.open();

  s = wait_phase("waiting");
  EXPECT_EQ(s["busyTasks"], 2);
  EXPECT_EQ(supervisor->last_request(), "GET /tasks");
  EXPECT_EQ(control->check()["phase"], "waiting") << "no check while waiting";

  // The tasks finish; a settings save makes the task ask again at once.
  supervisor->answer_tasks(R"({"tasks":[]})");
  // Capture has to begin before the save, since the save is what lets the waiting task go on and
  // write its log lines.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(control->settings(R"({"check": false})").ok());
  s = wait_phase("installed");
  wait_idle_task();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("updates: installing 0.3.19 now (no task running)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("updates: Vantrel 0.3.19 is installed; it runs after a restart\n"), std::string::npos);
  EXPECT_EQ(s["busyTasks"], 2) << "kept through installing and installed";
  EXPECT_TRUE(s["error"].is_null());
  EXPECT_EQ(backend->download_calls(), 1);
  EXPECT_EQ(backend->installed_bytes(), (std::vector<uint8_t>{'n', 'e', 'w'}));
  // The marker is compared as raw text, so key order counts here. Unlike the status JSON, its keys
  // are not in alphabetical order.
  EXPECT_EQ(home.read("desktop-update.json"),
            R"({"from":"0.3.18","to":"0.3.19","restartSupervisor":true,"at":1700000000123})");

  // Installed: install starts nothing, check is refused.
  ASSERT_TRUE(control->install().ok());
  EXPECT_EQ(control->check()["phase"], "installed");
  wait_idle_task();
  EXPECT_EQ(backend->download_calls(), 1);
  EXPECT_EQ(backend->check_calls(), 1);

  // Restart with the Supervisor quiet: it is stopped, then the backend restarts.
  ASSERT_TRUE(control->restart().ok());
  backend->wait_for_restarts(1);
  EXPECT_EQ(supervisor->stop_calls, 1);
}

TEST_F(InstallTransitions, CancelDuringTheWaitKeepsThePackageForLater) {
  find(release("0.3.19"));
  backend->script_download({{5}, 5, Package{'x'}});
  supervisor->answer_tasks(R"({"tasks":[{"state":"checks"}]})");
  ASSERT_TRUE(control->install().ok());
  wait_phase("waiting");

  // Cancel changes the phase and clears the busy count at once, without waiting for the task to
  // notice.
  auto s = control->cancel();
  EXPECT_EQ(s["phase"], "available");
  EXPECT_EQ(s["busyTasks"], 0);
  // The task still runs until its next look, so a check is refused.
  EXPECT_EQ(control->check()["phase"], "available");
  EXPECT_EQ(backend->check_calls(), 1);

  // The save wakes the waiting task, which finds the request withdrawn and ends; without it the
  // wait below would last until the task's next look.
  ASSERT_TRUE(control->settings(R"({"checkHours": 3})").ok());
  wait_idle_task();
  EXPECT_EQ(control->status()["phase"], "available");

  // The verified package is still held: no second download, and the earlier
  // progress is not reset.
  supervisor->answer(NoSupervisor{});
  ASSERT_TRUE(control->install().ok());
  s = wait_phase("installed");
  EXPECT_EQ(backend->download_calls(), 1);
  EXPECT_EQ(s["downloaded"], 5);
  EXPECT_EQ(s["total"], 5);
}

TEST_F(InstallTransitions, SilentSupervisorCountsAsBusy) {
  find(release("0.3.19"));
  // The body is a valid empty list, but status 500 makes the answer unknown, which shows as -1 and
  // holds the install back as running tasks would.
  supervisor->answer_tasks(R"({"tasks":[]})", 500);
  ASSERT_TRUE(control->install().ok());
  auto s = wait_phase("waiting");
  EXPECT_EQ(s["busyTasks"], -1);
  supervisor->answer(NoReply{});
  control->settings("{}").value();
  // The phase reads waiting before and after the second answer, so only the request count shows
  // that the supervisor has been asked again.
  wait_status([&](const nlohmann::json&) { return supervisor->requests() >= 2; });
  EXPECT_EQ(control->status()["phase"], "waiting");
  EXPECT_EQ(backend->install_calls(), 0);
}

TEST_F(InstallTransitions, FailedDownloadKeepsProgressAndTheNextInstallStartsOver) {
  find(release("0.3.19"));
  // One piece of 400 arrives with no announced size, then the transfer fails; the status keeps 400
  // and a null total.
  backend->script_download({{400}, std::nullopt,
                            FeedFailure{FeedFailureKind::download_status,
                                        "`Download request failed with status: 504 Gateway Timeout`", {}, {}}});
  ASSERT_TRUE(control->install().ok());
  auto s = wait_status([](const nlohmann::json& j) { return !j["error"].is_null(); });
  wait_idle_task();
  s = control->status();
  EXPECT_EQ(s["phase"], "available");
  EXPECT_EQ(s["error"]["kind"], "network");
  EXPECT_EQ(s["downloaded"], 400);
  EXPECT_TRUE(s["total"].is_null());

  backend->script_download({{7}, 7, Package{'x'}});
  backend->download_gate.close();
  ASSERT_TRUE(control->install().ok());
  backend->wait_for_download_end(2);
  s = control->status();
  // Progress starts again at zero for the new download, giving 7 rather than 407.
  EXPECT_EQ(s["downloaded"], 7);
  EXPECT_TRUE(s["error"].is_null());
}

TEST_F(InstallTransitions, CancelAbortsADownloadInProgress) {
  find(release("0.3.19"));
  backend->download_gate.close();
  backend->script_download({{10}, 100, Package{'x'}});
  ASSERT_TRUE(control->install().ok());
  backend->wait_for_download_end();
  // During a download cancel only asks for the end; the phase goes back to available once the task
  // has stopped.
  EXPECT_EQ(control->cancel()["phase"], "downloading");
  // The gate is still closed, so only the cancel can have ended the download.
  wait_idle_task();
  auto s = control->status();
  EXPECT_EQ(s["phase"], "available");
  EXPECT_TRUE(s["error"].is_null());
  EXPECT_FALSE(state->locked([](UpdaterGuarded& g) { return g.package_bytes.has_value(); }));
}

TEST_F(InstallTransitions, FailedInstallDeletesTheMarkerAndKeepsThePackage) {
  find(release("0.3.19"));
  backend->script_install(fail("disk full"));
  ASSERT_TRUE(control->install().ok());
  wait_status([](const nlohmann::json& j) { return !j["error"].is_null(); });
  wait_idle_task();
  auto s = control->status();
  EXPECT_EQ(s["phase"], "available");
  EXPECT_EQ(s["error"].dump(), R"({"kind":"install","message":"The update could not be installed: disk full"})");
  // A marker left behind would announce an update that never took place.
  EXPECT_FALSE(home.exists("desktop-update.json"));
  // Straight to installing again, without a second download.
  ASSERT_TRUE(control->install().ok());
  wait_phase("installed");
  EXPECT_EQ(backend->download_calls(), 1);
  EXPECT_EQ(backend->install_calls(), 2);
}

TEST_F(InstallTransitions, UnwritableMarkerIsLoggedAndTheInstallGoesOn) {
  // A directory of the marker's name makes the write fail whatever rights the test runs with, even
  // as root.
  std::filesystem::create_directory(home.path() / "desktop-update.json");
  find(release("0.3.19"));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(control->install().ok());
  wait_phase("installed");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("updates: cannot write desktop-update.json: Is a directory\n"), std::string::npos) << log;
  EXPECT_EQ(backend->install_calls(), 1);
}

TEST_F(InstallTransitions, InstallDuringACheckOnlyRecordsTheRequest) {
  find(release("0.3.19"));
  backend->script_check(release("0.3.19"));
  backend->check_gate.close();
  control->check();
  backend->wait_for_checks(2);
  ASSERT_TRUE(control->install().ok());
  backend->check_gate.open();
  wait_idle_task();
  EXPECT_EQ(control->status()["phase"], "available");
  // The request made during the check is not carried over into a download; install has to be
  // called again.
  EXPECT_EQ(backend->download_calls(), 0);
  ASSERT_TRUE(control->install().ok());
  wait_phase("installed");
  EXPECT_EQ(backend->download_calls(), 1);
}

TEST_F(InstallTransitions, OnlyANewVersionDropsTheVerifiedPackage) {
  find(release("0.3.19"));
  // The bytes are planted under the lock to stand for a finished download, so no install has to
  // run first.
  state->locked([](UpdaterGuarded& g) { g.package_bytes = Package{'o', 'l', 'd'}; });
  find(release("0.3.19"));
  EXPECT_TRUE(state->locked([](UpdaterGuarded& g) { return g.package_bytes.has_value(); }));
  // The held bytes belong to 0.3.19 and must not be installed as 0.3.20, so a new version number
  // drops them.
  find(release("0.3.20"));
  EXPECT_FALSE(state->locked([](UpdaterGuarded& g) { return g.package_bytes.has_value(); }));
}

TEST_F(InstallTransitions, RestartNeedsAnInstalledUpdateAndAQuietSupervisor) {
  auto refused = control->restart();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "No installed update is waiting for a restart.");

  find(release("0.3.19"));
  ASSERT_TRUE(control->install().ok());
  wait_phase("installed");
  wait_idle_task();
  // A refused status and silence are treated like a planned task: restart needs a clear sign that
  // nothing runs.
  const SupervisorAnswer busy_or_silent[] = {
      SupervisorHttpReply{200, R"({"tasks":[{"state":"planned"}]})"}, SupervisorHttpReply{401, ""},
      NoReply{}};
  for (const auto& answer : busy_or_silent) {
    supervisor->answer(answer);
    auto busy = control->restart();
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), "Agent tasks are running; restart when they finish.");
  }
  EXPECT_EQ(supervisor->stop_calls, 0);
  EXPECT_EQ(backend->restart_calls(), 0);
}

TEST_F(InstallTransitions, SettingsAreParsedSavedAndShown) {
  auto bad = control->settings("");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Bad settings: ", 0), 0u);
  EXPECT_GT(bad.error().size(), std::string("Bad settings: ").size());
  auto range = control->settings(R"({"checkHours": 200})");
  ASSERT_FALSE(range.ok());
  EXPECT_EQ(range.error(), "checkHours must be between 1 and 168");
  EXPECT_FALSE(home.exists("app-updates.json"));
  auto saved = control->settings(R"({"channel": "beta"})");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ((*saved)["channel"], "beta");
}

class QuitTransitions : public UpdaterFixture {
 protected:
  // A verified package waits behind busy tasks.
  void hold_package() {
    find(release("0.3.19"));
    supervisor->answer_tasks(R"({"tasks":[{"state":"triaged"},{"state":"planned"}]})");
    // ASSERT_TRUE returns from the helper alone, which is why the helper must be void, and the
    // calling test carries on afterwards.
    ASSERT_TRUE(control->install().ok());
    wait_phase("waiting");
  }
};

TEST_F(QuitTransitions, InstallsWhenTheSupervisorIsQuiet) {
  hold_package();
  supervisor->answer(NoSupervisor{});
  testing::internal::CaptureStderr();
  // The quit hook does its work before it returns, so the status and counters are read straight
  // after it with no wait.
  install_on_quit(state);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("updates: installing 0.3.19 on quit (no task running)\n"), std::string::npos) << log;
  EXPECT_EQ(control->status()["phase"], "installed");
  EXPECT_EQ(backend->install_calls(), 1);
  // Quitting again after the installation installs nothing.
  install_on_quit(state);
  EXPECT_EQ(backend->install_calls(), 1);
}

TEST_F(QuitTransitions, BusySupervisorKeepsTheUpdateWaiting) {
  hold_package();
  testing::internal::CaptureStderr();
  install_on_quit(state);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[vantrel-desktop] updates: tasks are running; the update waits for the next quiet moment\n");
  EXPECT_EQ(backend->install_calls(), 0);
  EXPECT_FALSE(home.exists("desktop-update.json"));
}

TEST_F(QuitTransitions, NothingHappensWithoutARequestedPackage) {
  find(release("0.3.19"));
  const int asked = supervisor->requests();
  testing::internal::CaptureStderr();
  install_on_quit(state);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // With nothing to install the supervisor is not even asked, so quitting costs no round trip.
  EXPECT_EQ(supervisor->requests(), asked);
}

TEST(DisabledUpdateControl, ReportsUpdatesOffAndStillSavesSettings) {
  TestHome home;
  DisabledUpdateControl off("0.3.18", "the build's updater config has no public key", home.path());
  // Status, check and cancel are all compared with this one text, which shows that the last two
  // change nothing. The keys are sorted, so the literal must stay in alphabetical order.
  const char* off_json =
      R"({"busyTasks":0,"channel":"stable","check":true,"checkHours":6,"current":"0.3.18","downloaded":0,)"
      R"("enabled":false,"error":null,"lastChecked":null,"os":"linux","phase":"idle",)"
      R"("reason":"the build's updater config has no public key","total":null,"update":null,"updatedFrom":null})";
  EXPECT_EQ(off.status().dump(), off_json);
  EXPECT_EQ(off.check().dump(), off_json);
  EXPECT_EQ(off.cancel().dump(), off_json);
  auto install = off.install();
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), "Updates are off in this build: the build's updater config has no public key");
  auto restart = off.restart();
  ASSERT_FALSE(restart.ok());
  EXPECT_EQ(restart.error(), "Updates are off in this build");

  auto saved = off.settings(R"({"checkHours": 24})");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ((*saved)["checkHours"], 24);
  EXPECT_EQ(off.status()["checkHours"], 24);
  EXPECT_FALSE(off.settings("[1]").ok());
}

}  // namespace
}  // namespace vantrel
