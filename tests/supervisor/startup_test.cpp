/*
 * Checks three startup decisions without running the shell: which folder is the Vantrel home,
 * whether the build's updater config is usable, and what becomes of a marker left by an update.
 * Environment, working directory and current time are passed in as arguments, so the results do
 * not depend on the machine's own. The first two decisions are tested with tables of inputs and
 * results, the marker with a real file in a temporary home.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <map>

#include "temp_dir.hpp"
#include "test_files.hpp"

namespace vantrel {
namespace {

using testing::write_text;
using Env = std::map<std::string, std::string>;

// Gives home_dir_from a lookup over the map in place of getenv. An absent name yields null and an
// empty value yields "", so the two cases stay distinct.
fs::path home_for(const Env& env, const std::optional<fs::path>& cwd = fs::path("/work")) {
  return home_dir_from(
      [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      cwd);
}

TEST(HomeDir, FollowsVantrelHomeThenHomeThenUserprofile) {
  struct Case {
    Env env;
    std::string home;
  };
  // An empty VANTREL_HOME falls through to HOME, but an empty HOME does not fall through to
  // USERPROFILE: it gives /work/.vantrel even with USERPROFILE=/u. VANTREL_HOME is taken as the
  // home itself, the others get .vantrel appended, and relative results are placed under /work.
  const Case cases[] = {
      {{{"VANTREL_HOME", "/v"}, {"HOME", "/h"}}, "/v"},
      {{{"VANTREL_HOME", ""}, {"HOME", "/h"}}, "/h/.vantrel"},
      {{{"VANTREL_HOME", "state"}}, "/work/state"},
      {{{"HOME", ""}, {"USERPROFILE", "/u"}}, "/work/.vantrel"},
      {{{"USERPROFILE", "/u"}}, "/u/.vantrel"},
      {{{"HOME", "rel"}}, "/work/rel/.vantrel"},
      {{}, "/work/.vantrel"},
  };
  for (const auto& c : cases) EXPECT_EQ(home_for(c.env).native(), c.home) << c.home;
  // Without a readable working directory a relative home stays relative.
  EXPECT_EQ(home_for({{"VANTREL_HOME", "state"}}, std::nullopt).native(), "state");
}

// Takes raw JSON text for the updater value, so a case can also pass something that is not an
// object, such as a bare string.
nlohmann::ordered_json plugins(const std::string& updater_json) {
  return nlohmann::ordered_json::parse(R"({"updater":)" + updater_json + "}");
}

TEST(UpdaterConfig, NeedsAPublicKeyAndAStringEndpoint) {
  struct Case {
    nlohmann::ordered_json plugins;
    std::optional<std::vector<std::string>> endpoints;
    std::string reason;
  };
  const std::string no_key = "the build's updater config has no public key";
  const std::string no_endpoint = "the build's updater config has no endpoint";
  // A key that is blank or not a string counts as no key. Endpoints that are not strings are
  // dropped, so [1,"only",null] leaves one, while an empty string is kept.
  const Case cases[] = {
      {plugins(R"({"pubkey":"KEY","endpoints":["https://u/{{channel}}.json","b"]})"),
       std::vector<std::string>{"https://u/{{channel}}.json", "b"}, ""},
      {plugins(R"({"pubkey":"KEY","endpoints":[1,"only",null]})"), std::vector<std::string>{"only"}, ""},
      {plugins(R"({"pubkey":"KEY","endpoints":[""]})"), std::vector<std::string>{""}, ""},
      {plugins(R"({"pubkey":"   ","endpoints":["a"]})"), std::nullopt, no_key},
      {plugins(R"({"pubkey":7,"endpoints":["a"]})"), std::nullopt, no_key},
      {plugins(R"({"endpoints":["a"]})"), std::nullopt, no_key},
      {plugins(R"("KEY")"), std::nullopt, no_key},
      {plugins(R"({"pubkey":"KEY","endpoints":[]})"), std::nullopt, no_endpoint},
      {plugins(R"({"pubkey":"KEY","endpoints":"a"})"), std::nullopt, no_endpoint},
      {plugins(R"({"pubkey":"KEY"})"), std::nullopt, no_endpoint},
  };
  for (const auto& c : cases) {
    auto config = updater_config_endpoints(c.plugins);
    if (c.endpoints) {
      // Must be fatal, since the next line dereferences the endpoints.
      ASSERT_TRUE(config.enabled()) << c.plugins.dump();
      EXPECT_EQ(*config.endpoints(), *c.endpoints);
    } else {
      ASSERT_FALSE(config.enabled()) << c.plugins.dump();
      EXPECT_EQ(*config.off_reason(), c.reason);
    }
  }
  // With no updater entry at all, the reason names the missing config path instead.
  auto missing = updater_config_endpoints(nlohmann::ordered_json::object());
  ASSERT_FALSE(missing.enabled());
  EXPECT_NE(missing.off_reason()->find("plugins.updater"), std::string::npos);
}

class TakeRestartMarker : public ::testing::Test {
 protected:
  // A fixed clock, so the age limit can be tested to the millisecond.
  static constexpr uint64_t k_now = 1'700'000'000'000;
  TempDir m_home;
  fs::path file() const { return m_home.path() / "desktop-update.json"; }
  void write_marker(uint64_t at, bool restart = true) {
    write_text(file(), serialize_restart_marker(RestartMarker{"0.3.17", "0.3.18", restart, at}));
  }
};

TEST_F(TakeRestartMarker, FreshMarkerIsTakenLoggedAndDeleted) {
  // Exactly one hour old, 3,600,000 ms, still counts as fresh; the next test shows that one
  // millisecond more does not.
  write_marker(k_now - 3'600'000);
  ::testing::internal::CaptureStderr();
  auto marker = take_restart_marker(m_home.path(), k_now);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->from, "0.3.17");
  EXPECT_TRUE(marker->restart_supervisor);
  EXPECT_EQ(log, "[vantrel-desktop] updated from 0.3.17 to 0.3.18\n");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(TakeRestartMarker, StaleOrMalformedMarkerIsDeletedSilently) {
  // One marker is a millisecond too old, one lacks its time and one is cut-off JSON. Deleting them
  // keeps the next start from meeting them again.
  for (const std::string& text :
       {serialize_restart_marker(RestartMarker{"a", "b", true, k_now - 3'600'001}),
        std::string(R"({"from":"a","to":"b","restartSupervisor":true})"), std::string("{")}) {
    write_text(file(), text);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(take_restart_marker(m_home.path(), k_now)) << text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(file())) << text;
  }
}

TEST_F(TakeRestartMarker, UnreadableMarkerIsLeftAlone) {
  // No file at all also gives an empty result.
  EXPECT_FALSE(take_restart_marker(m_home.path(), k_now));
  fs::create_directories(file());  // unreadable as a file, also for root
  EXPECT_FALSE(take_restart_marker(m_home.path(), k_now));
  EXPECT_TRUE(fs::exists(file()));
}

}  // namespace
}  // namespace vantrel
