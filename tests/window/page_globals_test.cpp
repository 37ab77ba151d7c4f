/*
 * Checks the script text that gives the page its window label and build description as globals.
 * Labels are filtered before they are put between single quotes, and build times are brought to
 * millisecond form.
 */
#include "window/page_globals.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(WindowLabel, KeepsOnlyLettersDigitsDashAndUnderscore) {
  // Unwanted bytes are dropped, not replaced, so no quote is left to end the script's string. The
  // accented letter in the sixth label loses both of its bytes.
  struct Case {
    const char* label;
    const char* injected;
  } cases[] = {
      {"main", "main"},
      {"view-12", "view-12"},
      {"a_b-C9", "a_b-C9"},
      {"it's a view", "itsaview"},
      {"x';alert(1);//", "xalert1"},
      {"caf\xc3\xa9", "caf"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter_window_label(c.label), c.injected);
    EXPECT_EQ(window_label_script(c.label),
              std::string("window.__VANTREL_WINDOW__ = '") + c.injected + "';");
  }
}

TEST(ShellGlobals, FreezesTheBuildDescriptionInKeyOrder) {
  // The time has no fraction here and must come out with .000 before the Z.
  ShellBuild build{"0.3.18", "8b3843e049", "2026-11-20T04:31:40Z", "x86_64-unknown-linux-gnu"};
  EXPECT_EQ(shell_globals_script(build),
            "window.__VANTREL_SHELL__ = Object.freeze({ kind: 'desktop', version: '0.3.18', "
            "commit: '8b3843e049', builtAt: '2026-11-20T04:31:40.000Z', target: "
            "'x86_64-unknown-linux-gnu' });");
}

TEST(ShellGlobals, KeepsMillisecondsAlreadyPresent) {
  // An existing fraction stays as it is; no second one is added.
  EXPECT_EQ(with_milliseconds("2026-11-20T04:31:40.400Z"), "2026-11-20T04:31:40.400Z");
  EXPECT_EQ(with_milliseconds("2026-11-20T04:31:40Z"), "2026-11-20T04:31:40.000Z");
}

TEST(ShellGlobals, CarriesTheRunningBuild) {
  ShellBuild build = current_shell_build();
  EXPECT_EQ(build.commit.size(), 10u);
  EXPECT_NE(shell_globals_script(build).find(std::string(build.target)), std::string::npos);
}

}  // namespace
}  // namespace vantrel
