/*
 * Drives the decision taken when the main window closes, with a temporary home, a tray flag and a
 * recorder in place of real window effects. A true result means the close was prevented and the
 * windows hidden; a false one means the app is quitting. Calls are linked through desktop.json:
 * the mark stored at the first hide silences the notice at the next. A last test checks the script
 * that sets the page's route.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.hpp"
#include "util/files.hpp"
#include "window/app_flags.hpp"
#include "window/desktop_settings.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

struct RecordingEffects final : CloseEffects {
  int hides = 0;
  int notices = 0;
  void hide_all_windows() override { ++hides; }
  void show_close_notice() override { ++notices; }
};

// The state of the home before the first close. fresh has no directory at all, and broken has a
// plain file at that path, so settings read as defaults and cannot be stored.
enum class Home { fresh, keep_off, notice_shown, broken };

TEST(MainWindowClose, HidesOnlyWithKeepRunningAndATrayAndNoticesOnce) {
  // Keep-running is on by default, so a fresh home hides with a tray; without one the close goes
  // through whatever the settings say.
  struct Case {
    Home home;
    bool tray;
    bool prevented;
    int notices;
    bool notice_marked;  // desktop.json says the notice was shown afterwards
  } cases[] = {
      {Home::fresh, true, true, 1, true},
      {Home::notice_shown, true, true, 0, true},
      {Home::keep_off, true, false, 0, false},
      {Home::fresh, false, false, 0, false},
      {Home::notice_shown, false, false, 0, true},
      // The mark cannot be stored: the notice comes at every close.
      {Home::broken, true, true, 1, false},
  };
  for (const auto& c : cases) {
    TempDir base;
    fs::path home = base.path() / "home";
    switch (c.home) {
      case Home::fresh:
        break;
      case Home::keep_off:
        ASSERT_TRUE(write_desktop_settings(home, false, false).ok());
        break;
      case Home::notice_shown:
        ASSERT_TRUE(write_desktop_settings(home, true, true).ok());
        break;
      case Home::broken:
        std::ofstream(home) << "a file where the home directory should be";
        break;
    }
    RecordingEffects effects;
    bool prevented = handle_main_window_close(home, c.tray, effects);
    // c refers into the array, so the pointer difference is the case's index.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    EXPECT_EQ(prevented, c.prevented);
    EXPECT_EQ(effects.hides, c.prevented ? 1 : 0);
    EXPECT_EQ(effects.notices, c.notices);
    EXPECT_EQ(read_desktop_settings(home).close_notice_shown, c.notice_marked);
    if (!c.prevented) {
      EXPECT_TRUE(app_quitting());
    }

    // A second close in the same state never shows the notice again, unless
    // the mark could not be stored.
    if (c.prevented) {
      // A new recorder starts at zero and counts the second close alone.
      RecordingEffects again;
      handle_main_window_close(home, c.tray, again);
      EXPECT_EQ(again.notices, c.home == Home::broken ? 1 : 0);
    }
  }
}

TEST(MainWindowClose, FirstHideWritesBothKeys) {
  TempDir home;
  RecordingEffects effects;
  ASSERT_TRUE(handle_main_window_close(home.path(), true, effects));
  auto text = read_file_limited(home.path() / "desktop.json", 4096);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "{\n  \"keepRunning\": true,\n  \"closeNoticeShown\": true\n}");
}

TEST(MainWindowRoute, WritesTheRouteAsAJsonString) {
  EXPECT_EQ(route_script("#/inbox"), "window.location.hash = \"#/inbox\";");
  // The quote and the backslash each gain a backslash; a bare quote would end the script's string
  // early.
  EXPECT_EQ(route_script("#/a\"b\\c"), "window.location.hash = \"#/a\\\"b\\\\c\";");
}

}  // namespace
}  // namespace vantrel
