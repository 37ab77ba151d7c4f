/*
 * Exercises how the updater's settings are read from two files in the home directory, how a change
 * request is parsed, and how a change is saved. Loading starts from built-in defaults, applies the
 * [updates] table of config.toml, then lays app-updates.json over it key by key. Saving merges a
 * parsed change into the JSON file alone and hands back the settings that result from both files.
 * Hours are treated differently along the way: the change parser takes any u32, saving refuses
 * values outside 1 to 168, and loading pulls stored JSON values into that range.
 */
#include "updater/update_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "home_fixture.hpp"

namespace vantrel {
namespace {

using Channel = UpdateChannel;

// `name` labels the case in failure output. `logs` says whether the load must write its one
// complaint line to standard error or stay silent.
struct TomlCase {
  const char* name;
  const char* toml;
  UpdateSettings want;
  bool logs;
};

// One bad key discards its good neighbours too: channel "beta" next to check_hours = -1 yields the
// plain defaults, not beta. Keys that are merely absent keep their defaults, so a table with only
// the channel gives beta, true, 6. Unlike the JSON file, this table's hours are not limited: 0 and
// 4294967295 come through unchanged.
TEST(UpdateSettings, ConfigTomlTableIsReadWholeOrNotAtAll) {
  const TomlCase cases[] = {
      {"only the channel", "[updates]\nchannel = \"beta\"\n", {Channel::beta, true, 6}, false},
      {"every key", "[updates]\nchannel = \"stable\"\ncheck = false\ncheck_hours = 12\n",
       {Channel::stable, false, 12}, false},
      {"zero hours stay zero", "[updates]\ncheck_hours = 0\n", {Channel::stable, true, 0}, false},
      {"largest u32", "[updates]\ncheck_hours = 4294967295\n", {Channel::stable, true, 4294967295u},
       false},
      {"other tables and keys ignored", "title = 1\n[engine]\nport = 5\n[updates]\nextra = [1]\ncheck = false\n",
       {Channel::stable, false, 6}, false},
      {"no updates table", "[engine]\nport = 5\n", {}, false},
      {"negative hours cost the whole table", "[updates]\nchannel = \"beta\"\ncheck_hours = -1\n", {}, true},
      {"hours past u32", "[updates]\ncheck_hours = 4294967296\n", {}, true},
      {"hours as a float", "[updates]\ncheck_hours = 6.0\n", {}, true},
      {"channel in capitals", "[updates]\nchannel = \"Beta\"\n", {}, true},
      {"check as a string", "[updates]\ncheck = \"yes\"\n", {}, true},
      {"updates not a table", "updates = 5\n", {}, true},
      {"syntax error elsewhere in the file", "[updates]\nchannel = \"beta\"\n[engine\n", {}, true},
  };
  for (const auto& c : cases) {
    TestHome home;
    home.write("config.toml", c.toml);
    // GoogleTest allows one stderr capture at a time, so each capture has to be collected before
    // the next case begins.
    testing::internal::CaptureStderr();
    UpdateSettings got = load_update_settings(home.path());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.want) << c.name;
    if (c.logs) {
      // The text inside the parentheses is the parser's own and is left unchecked; only the fixed
      // parts on both sides of it are compared.
      std::string prefix = "[vantrel-desktop] updates: ignoring [updates] in " +
                           (home.path() / "config.toml").string() + " (";
      // rfind with position 0 can match only at the very start, so this is a starts-with test.
      EXPECT_EQ(err.rfind(prefix, 0), 0u) << c.name << ": " << err;
      EXPECT_NE(err.find("); using the defaults\n"), std::string::npos) << c.name << ": " << err;
      // Exactly one newline means that a parser message spanning several lines must not split the
      // log entry.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
    } else {
      EXPECT_EQ(err, "") << c.name;
    }
  }
}

// Here `updates` is a string instead of a table. The message has to name both the type found and
// the one expected, which tells the user what to correct.
TEST(UpdateSettings, ErrorTextNamesTheExpectedShape) {
  TestHome home;
  home.write("config.toml", "updates = \"x\"\n");
  testing::internal::CaptureStderr();
  (void)load_update_settings(home.path());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("invalid type: string, expected struct UpdateSettings"), std::string::npos) << err;
}

// A config that can't be read as text is handled more quietly than one that reads but doesn't
// parse: the defaults apply and nothing is logged.
TEST(UpdateSettings, UnreadableConfigGivesDefaultsSilently) {
  TestHome home;
  {
    // Nothing has been written to this home yet, so the load meets no config.toml.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_update_settings(home.path()), UpdateSettings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // The byte 0xFF never occurs in valid UTF-8, so the file fails as text before its TOML matters.
  home.write("config.toml", "[updates]\nchannel = \"beta\xff\"\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_update_settings(home.path()), UpdateSettings{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "non-UTF-8 is silent";

  TestHome dir_home;
  // Directories under both file names can be found but not read as files, and neither may produce
  // a log line.
  std::filesystem::create_directory(dir_home.path() / "config.toml");
  std::filesystem::create_directory(dir_home.path() / "app-updates.json");
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_update_settings(dir_home.path()), UpdateSettings{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct OverlayCase {
  const char* json;
  UpdateSettings want;
};

// The TOML base differs from the defaults in all three values, so a result of beta, false, 12
// shows that the JSON was ignored while the TOML still counted. A null leaves the value below it
// in place. Hours are pulled to the nearest limit, 0 to 1 and 500 to 168. The array form is
// positional in the order check, hours, channel, so [true, 3, "stable"] replaces all three.
TEST(UpdateSettings, JsonOverridesTomlKeyByKey) {
  const char* toml = "[updates]\nchannel = \"beta\"\ncheck = false\ncheck_hours = 12\n";
  const OverlayCase cases[] = {
      {R"({})", {Channel::beta, false, 12}},
      {R"({"checkHours": 0})", {Channel::beta, false, 1}},
      {R"({"checkHours": 500})", {Channel::beta, false, 168}},
      {R"({"checkHours": 168})", {Channel::beta, false, 168}},
      {R"({"checkHours": null})", {Channel::beta, false, 12}},
      {R"({"channel": "stable"})", {Channel::stable, false, 12}},
      {R"({"check": true, "other": [1, 2]})", {Channel::beta, true, 12}},
      {R"([true, 3, "stable"])", {Channel::stable, true, 3}},
      {R"([null, null, null])", {Channel::beta, false, 12}},
      // Any fault ignores the whole file.
      {R"({"channel": "Beta", "check": true})", {Channel::beta, false, 12}},
      {R"({"check": true} x)", {Channel::beta, false, 12}},
      {R"({"check": true, "check": true})", {Channel::beta, false, 12}},
      {R"({"check": true, "checkHours": 6.0})", {Channel::beta, false, 12}},
      {"{\"check\": true}\xff", {Channel::beta, false, 12}},
  };
  for (const auto& c : cases) {
    TestHome home;
    home.write("config.toml", toml);
    home.write("app-updates.json", c.json);
    EXPECT_EQ(load_update_settings(home.path()), c.want) << c.json;
  }
}

// `want` is compared only when `ok` is true. Its positional order is check, hours, channel,
// whereas UpdateSettings starts with the channel.
struct ChangeCase {
  const char* body;
  bool ok;
  SettingsChange want;
};

// The parser checks types and u32 bounds but not the permitted interval, so 0 and 4294967295 pass
// while 4294967296 fails. Numbers written as 6.0 or 1e2 are refused although their values are
// whole. Null counts as absent, a repeated key is an error, and an array needs exactly three
// entries.
TEST(SettingsChangeReader, AcceptsObjectsAndTheThreeValueArray) {
  const ChangeCase cases[] = {
      {R"({})", true, {}},
      {R"( {"checkHours": 6} )", true, {std::nullopt, 6u, std::nullopt}},
      {R"({"checkHours": 4294967295})", true, {std::nullopt, 4294967295u, std::nullopt}},
      {R"({"check": false, "checkHours": 0, "channel": "beta"})", true, {false, 0u, Channel::beta}},
      {R"({"check": null, "channel": null})", true, {}},
      {R"([false, 24, "beta"])", true, {false, 24u, Channel::beta}},
      {R"({"checkHours": 6.0})", false, {}},
      {R"({"checkHours": 1e2})", false, {}},
      {R"({"checkHours": -1})", false, {}},
      {R"({"checkHours": 4294967296})", false, {}},
      {R"({"checkHours": "6"})", false, {}},
      {R"({"check": 1})", false, {}},
      {R"({"channel": "Beta"})", false, {}},
      {R"({"check": true, "check": false})", false, {}},
      {R"({"check": true} {})", false, {}},
      {R"([false, 24])", false, {}},
      {R"([false, 24, "beta", 1])", false, {}},
      {R"("check")", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto got = parse_settings_change(c.body);
    // This must stop the test on a mismatch, because the dereference below needs a result that
    // holds a value.
    ASSERT_EQ(got.ok(), c.ok) << c.body << (got.ok() ? "" : " -> " + got.error());
    if (c.ok) {
      EXPECT_EQ(*got, c.want) << c.body;
    }
  }
  // A bare number is neither of the two accepted forms, and the error names the struct that was
  // expected.
  auto shape = parse_settings_change("5");
  ASSERT_FALSE(shape.ok());
  EXPECT_EQ(shape.error(), "invalid type: integer, expected struct SettingsChange");
}

TEST(SettingsChangeReader, ReadsTheWholeBodyAndNoByteOrderMark) {
  using namespace std::string_literals;
  // The `s` suffix keeps the embedded NUL bytes in the strings. A reader that stopped at the first
  // NUL would see a valid object in the first two bodies and accept them.
  for (const std::string& body : {"{\"check\":false}\0{\"check\":true}"s, "{\"check\":false}\0"s,
                                  "\xEF\xBB\xBF{\"check\":false}"s})
    EXPECT_FALSE(parse_settings_change(body).ok()) << ::testing::PrintToString(body);
}

// The file keeps 500 as stored, since merging touches only the keys in the change, while the
// returned settings show the limited value 168. The `false` for check comes from config.toml and
// so appears in the result but not in the file.
TEST(SaveUpdateSettings, MergesOverTheFileAndWritesThePrettyForm) {
  TestHome home;
  home.write("app-updates.json", R"({"checkHours": 500})");
  home.write("config.toml", "[updates]\ncheck = false\n");
  // An empty optional means "leave this key as it is"; only the channel changes here.
  auto saved = save_update_settings(home.path(), {std::nullopt, std::nullopt, Channel::beta});
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(home.read("app-updates.json"), "{\n  \"checkHours\": 500,\n  \"channel\": \"beta\"\n}");
  // config.toml values never enter the file, but do take effect.
  EXPECT_EQ(*saved, (UpdateSettings{Channel::beta, false, 168}));

  // The channel isn't part of this change, so beta must survive from the previous save.
  saved = save_update_settings(home.path(), {true, 24u, std::nullopt});
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(home.read("app-updates.json"),
            "{\n  \"check\": true,\n  \"checkHours\": 24,\n  \"channel\": \"beta\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat((home.path() / "app-updates.json").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An empty change still creates the file. A broken file counts as empty when merging, so its keys
// are lost and not carried over.
TEST(SaveUpdateSettings, EmptyChangeOverMissingOrBrokenFile) {
  TestHome home;
  ASSERT_TRUE(save_update_settings(home.path(), {}).ok());
  EXPECT_EQ(home.read("app-updates.json"), "{}");

  // The object itself is valid, but the text after it spoils the whole file, so `check` is missing
  // from the saved result.
  home.write("app-updates.json", R"({"check": false} trailing)");
  ASSERT_TRUE(save_update_settings(home.path(), {std::nullopt, 3u, std::nullopt}).ok());
  EXPECT_EQ(home.read("app-updates.json"), "{\n  \"checkHours\": 3\n}");
}

// 0 and 169 lie just outside the limits, 1 and 168 just inside. The range check has to come before
// any write, which is why the file must not exist afterwards.
TEST(SaveUpdateSettings, RefusesHoursOutsideTheRangeAndWritesNothing) {
  for (uint32_t hours : {0u, 169u}) {
    TestHome home;
    auto saved = save_update_settings(home.path(), {std::nullopt, hours, std::nullopt});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "checkHours must be between 1 and 168");
    EXPECT_FALSE(home.exists("app-updates.json"));
  }
  TestHome home;
  EXPECT_TRUE(save_update_settings(home.path(), {std::nullopt, 168u, std::nullopt}).ok());
  EXPECT_TRUE(save_update_settings(home.path(), {std::nullopt, 1u, std::nullopt}).ok());
}

// The two failures read differently: trouble with the home directory gives the bare system text,
// while trouble replacing the file adds the full path in front.
TEST(SaveUpdateSettings, ReportsWhichStepFailed) {
  TestHome home;
  // A file where the home directory should be: the OS text alone.
  home.write("blocker", "x");
  // "blocker" is a regular file, so no directory can be created beneath it.
  auto no_dir = save_update_settings(home.path() / "blocker" / "home", {true, std::nullopt, std::nullopt});
  ASSERT_FALSE(no_dir.ok());
  EXPECT_EQ(no_dir.error(), "Not a directory");

  // A directory where the file should be: the rename fails.
  std::filesystem::create_directory(home.path() / "app-updates.json");
  auto blocked = save_update_settings(home.path(), {true, std::nullopt, std::nullopt});
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(),
            "Cannot save " + (home.path() / "app-updates.json").string() + ": Is a directory");

}

}  // namespace
}  // namespace vantrel
