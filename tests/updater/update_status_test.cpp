/*
 * Pins down the exact JSON that the updater reports about itself and the one-line summary of its
 * configuration. Some tests build status values by hand and compare the serialized text, while the
 * SnapshotTest cases run a real control on the fixture and ask it for its status. Those show that
 * a snapshot reads the settings files again and also stores what it read in the shared state.
 */
#include "updater/update_status.hpp"

#include <gtest/gtest.h>

#include "updater_fixture.hpp"

namespace vantrel {
namespace {

using testing_support::UpdaterFixture;

// The whole text is compared, so key order, nulls for missing values and the absence of extra keys
// are all part of the check. Serialization passes numbers through as they are: busyTasks -1,
// checkHours 0 and publishedAt -5 appear unaltered.
TEST(UpdateStatusJson, WritesEveryKeySortedInEachPhase) {
  struct Case {
    UpdateStatus status;
    const char* json;
  };
  // The other cases are copies of this one, so each differs from the defaults only in the fields
  // set below it.
  UpdateStatus fresh = default_update_status("0.3.18", UpdateSettings{});
  UpdateStatus waiting = fresh;
  waiting.phase = UpdatePhase::waiting;
  waiting.channel = UpdateChannel::beta;
  waiting.check = false;
  waiting.check_hours = 0;
  waiting.last_checked = 1'700'000'000'123;
  // Empty notes stay an empty string, whereas a missing publication time becomes null.
  waiting.update = UpdateInfo{"0.3.19", "", std::nullopt};
  waiting.downloaded = 4096;
  waiting.total = 8192;
  waiting.busy_tasks = -1;
  waiting.updated_from = "0.3.17";
  UpdateStatus failed = fresh;
  failed.phase = UpdatePhase::available;
  failed.update = UpdateInfo{"0.4.0", "Notes", -5};
  failed.error = UpdateError{UpdateErrorKind::network, "Couldn't reach x"};
  UpdateStatus off = fresh;
  // A disabled updater keeps phase "idle"; only `enabled` and `reason` tell it apart from one that
  // is waiting for work.
  off.enabled = false;
  off.reason = "the build's updater config has no endpoint";

  const Case cases[] = {
      {fresh,
       R"({"busyTasks":0,"channel":"stable","check":true,"checkHours":6,"current":"0.3.18","downloaded":0,)"
       R"("enabled":true,"error":null,"lastChecked":null,"os":"linux","phase":"idle","reason":null,)"
       R"("total":null,"update":null,"updatedFrom":null})"},
      {waiting,
       R"({"busyTasks":-1,"channel":"beta","check":false,"checkHours":0,"current":"0.3.18","downloaded":4096,)"
       R"("enabled":true,"error":null,"lastChecked":1700000000123,"os":"linux","phase":"waiting","reason":null,)"
       R"("total":8192,"update":{"notes":"","publishedAt":null,"version":"0.3.19"},"updatedFrom":"0.3.17"})"},
      {failed,
       R"({"busyTasks":0,"channel":"stable","check":true,"checkHours":6,"current":"0.3.18","downloaded":0,)"
       R"("enabled":true,"error":{"kind":"network","message":"Couldn't reach x"},"lastChecked":null,"os":"linux",)"
       R"("phase":"available","reason":null,"total":null,)"
       R"("update":{"notes":"Notes","publishedAt":-5,"version":"0.4.0"},"updatedFrom":null})"},
      {off,
       R"({"busyTasks":0,"channel":"stable","check":true,"checkHours":6,"current":"0.3.18","downloaded":0,)"
       R"("enabled":false,"error":null,"lastChecked":null,"os":"linux","phase":"idle",)"
       R"("reason":"the build's updater config has no endpoint","total":null,"update":null,"updatedFrom":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(update_status_json(c.status).dump(), c.json);

  // These strings are what callers compare against, as the fixture's wait_phase does, so renaming
  // one breaks them.
  const std::pair<UpdatePhase, const char*> phases[] = {
      {UpdatePhase::idle, "idle"},           {UpdatePhase::checking, "checking"},
      {UpdatePhase::up_to_date, "up_to_date"}, {UpdatePhase::available, "available"},
      {UpdatePhase::downloading, "downloading"}, {UpdatePhase::waiting, "waiting"},
      {UpdatePhase::installing, "installing"}, {UpdatePhase::installed, "installed"},
  };
  for (auto [phase, text] : phases) {
    UpdateStatus s = fresh;
    s.phase = phase;
    EXPECT_EQ(update_status_json(s)["phase"], text);
  }
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class SnapshotTest : public UpdaterFixture {};

TEST_F(SnapshotTest, FirstStatusCarriesTheMarkerVersion) {
  // SetUp has already started an updater. This second call replaces it with one that knows which
  // version it was updated from.
  start({"https://u.example.com/x.json"}, "0.3.17");
  EXPECT_EQ(control->status().dump(),
            R"({"busyTasks":0,"channel":"stable","check":true,"checkHours":6,"current":"0.3.18",)"
            R"("downloaded":0,"enabled":true,"error":null,"lastChecked":null,"os":"linux","phase":"idle",)"
            R"("reason":null,"total":null,"update":null,"updatedFrom":"0.3.17"})");
}

// The files change between calls on the same control, so values cached at start would fail here.
// Hours of 0 from config.toml are reported as 0, while 500 from app-updates.json arrives as 168.
TEST_F(SnapshotTest, EverySnapshotRereadsTheSettingsFiles) {
  home.write("config.toml", "[updates]\ncheck_hours = 0\n");
  EXPECT_EQ(control->status()["checkHours"], 0);
  home.write("app-updates.json", R"({"checkHours": 500, "channel": "beta"})");
  auto s = control->status();
  EXPECT_EQ(s["checkHours"], 168);
  EXPECT_EQ(s["channel"], "beta");
  // The stored status keeps what the last snapshot saw.
  EXPECT_EQ(state->locked([](UpdaterGuarded& g) { return g.status.check_hours; }), 168u);
}

// The {{channel}} placeholder is printed unfilled, even though the channel is beta. An interval of
// 0 is shown as it stands, and with automatic checks off the interval is left out.
TEST(UpdatesConfigLine, NamesChannelIntervalAndTemplates) {
  std::vector<std::string> endpoints{"https://a/{{channel}}/latest.json", "https://b/latest.json"};
  EXPECT_EQ(updates_config_line({UpdateChannel::beta, true, 0}, endpoints),
            "updates: beta channel, checking every 0 h, signed updates from "
            "https://a/{{channel}}/latest.json, https://b/latest.json");
  EXPECT_EQ(updates_config_line({UpdateChannel::stable, false, 6}, {"https://a"}),
            "updates: stable channel, automatic checks off, signed updates from https://a");
}

}  // namespace
}  // namespace vantrel
