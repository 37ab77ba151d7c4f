/*
 * Exercises two files in the home directory: desktop.json, which holds two flags, and
 * desktop-last-state.json, which holds a JSON body as given. Tests store through the write
 * functions or plant raw bytes with put, then look at the result through the readers or, for exact
 * text, with get. Readers answer unusable content with defaults or with nothing, while writers
 * report an error.
 */
#include "window/desktop_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_dir.hpp"
#include "util/files.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a reader opens it.
void put(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A failed read comes back as a marker text, so it shows up as a mismatch in the caller's
// comparison.
std::string get(const fs::path& file) {
  auto text = read_file_limited(file, 1 << 20);
  return text ? *text : "<unreadable>";
}

TEST(DesktopSettings, ReadsValidFilesAndFallsBackToDefaults) {
  // One bad part discards the whole file: with keepRunning null, a closeNoticeShown of true is
  // lost too and both defaults return. An unknown key such as "other" does no harm.
  struct Case {
    const char* text;  // nullptr: no file
    bool keep_running;
    bool notice_shown;
  } cases[] = {
      {nullptr, true, false},
      {R"({"keepRunning": false})", false, false},
      {R"({"keepRunning": false, "closeNoticeShown": true, "other": [1]})", false, true},
      {"[false, true]", false, true},  // the array form in key order
      {R"({"keepRunning": "no"})", true, false},
      {R"({"keepRunning": null, "closeNoticeShown": true})", true, false},
      {R"({"keepRunning": false, "keepRunning": false})", true, false},
      {R"({"keepRunning": false} x)", true, false},
      {"not json", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    TempDir home;
    // nullptr leaves the file absent, while "" creates an empty one; both must give the defaults.
    if (c.text) put(home.path() / "desktop.json", c.text);
    DesktopSettings s = read_desktop_settings(home.path());
    EXPECT_EQ(s.keep_running, c.keep_running) << (c.text ? c.text : "(no file)");
    EXPECT_EQ(s.close_notice_shown, c.notice_shown) << (c.text ? c.text : "(no file)");
    EXPECT_EQ(keep_running(home.path()), c.keep_running);
  }
}

TEST(DesktopSettings, WritesBothKeysPrettyPrintedIntoAPrivateHome) {
  TempDir base;
  // Neither directory exists yet, so the write has to create both levels.
  fs::path home = base.path() / "missing" / "home";
  ASSERT_TRUE(write_desktop_settings(home, false, true).ok());
  EXPECT_EQ(get(home / "desktop.json"), "{\n  \"keepRunning\": false,\n  \"closeNoticeShown\": true\n}");
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((home / "desktop.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KeepRunning, KeepsTheNoticeMarkAndReportsAFailedWrite) {
  TempDir home;
  ASSERT_TRUE(write_desktop_settings(home.path(), true, true).ok());
  // Only keep_running is passed, so the notice mark stored above has to be carried over from the
  // file.
  KeepRunningChange change = set_keep_running(home.path(), false);
  EXPECT_FALSE(change.in_force);
  EXPECT_TRUE(change.error.empty());
  DesktopSettings s = read_desktop_settings(home.path());
  EXPECT_FALSE(s.keep_running);
  EXPECT_TRUE(s.close_notice_shown);

  // A plain file where the home directory should be: nothing can be stored,
  // and the value in force is the default, not the one asked for.
  TempDir base;
  put(base.path() / "home", "x");
  KeepRunningChange failed = set_keep_running(base.path() / "home", false);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_TRUE(failed.in_force);
}

TEST(LastState, StoresJsonUpToTheLimitByteForByte) {
  // Two bytes go to the quotes, so sized(524'288) holds 524'286 letters. n must be at least 2, or
  // the unsigned subtraction wraps.
  auto sized = [](size_t n) {  // a JSON string of exactly n bytes
    return "\"" + std::string(n - 2, 'a') + "\"";
  };
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The oversized run of spaces is not JSON either, yet it reports "too large": the size is judged
  // before the syntax.
  struct Case {
    std::string body;
    const char* error;  // nullptr: stored
  } cases[] = {
      {sized(524'288), nullptr},
      {sized(524'289), "too large"},
      {std::string(524'289, ' '), "too large"},
      {" {\"tasks\": []}\n ", nullptr},
      {"null", nullptr},
      {R"({"a":1} trailing)", "not JSON"},
      {"", "not JSON"},
      {nested(128), nullptr},
      {nested(129), "not JSON"},
  };
  for (const auto& c : cases) {
    TempDir home;
    Status written = write_last_state(home.path(), c.body);
    if (c.error == nullptr) {
      EXPECT_TRUE(written.ok()) << c.body.substr(0, 40);
      // Compared with the original body, outer white space included, so the text must not be
      // reformatted on the way.
      EXPECT_EQ(read_last_state(home.path()), c.body);
    } else {
      ASSERT_FALSE(written.ok()) << c.body.substr(0, 40);
      EXPECT_EQ(written.error(), c.error);
      // A refused body must leave no file behind.
      EXPECT_FALSE(fs::exists(home.path() / "desktop-last-state.json"));
    }
  }
}

TEST(LastState, ClearRemovesItAndAFileInPlaceOfTheHomeCannotBeWritten) {
  TempDir home;
  ASSERT_TRUE(write_last_state(home.path(), "{}").ok());
  clear_last_state(home.path());
  EXPECT_FALSE(read_last_state(home.path()));
  clear_last_state(home.path());  // nothing there: no complaint

  put(home.path() / "not-a-dir", "x");
  Status written = write_last_state(home.path() / "not-a-dir", "{}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "cannot write");

  // Planted with put, past the checks of write_last_state, so the reader has to find the bad byte
  // itself.
  put(home.path() / "desktop-last-state.json", "\"\xff\"");
  EXPECT_FALSE(read_last_state(home.path()));  // not UTF-8
}

}  // namespace
}  // namespace vantrel
