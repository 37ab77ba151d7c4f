/*
 * Follows a release from manifest text to update decision in two stages. parse_release_manifest
 * turns JSON into a ReleaseManifest or an error; the date rules behind pub_date are also tested
 * alone through parse_rfc3339_seconds. release_for then weighs a manifest against the running
 * version and gives a ReleaseRecord, NoNewerRelease or a FeedFailure. The decision tests fill in
 * their manifests by hand, so they do not depend on the JSON parser.
 */
#include "updater/feed_manifest.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

constexpr std::string_view k_entry = R"({"linux-x86_64": {"url": "https://u.example.com/v.AppImage", "signature": "c2ln"}})";

// Puts the fields, given without braces, in front of a valid platforms entry. They must not be
// empty or end in a comma, or the joined text is no longer JSON.
std::string manifest(std::string_view fields) {
  return "{" + std::string(fields) + R"(, "platforms": )" + std::string(k_entry) + "}";
}

TEST(ReleaseManifest, ReadsTheCommonStaticForm) {
  auto m = parse_release_manifest(
      manifest(R"("version": "0.3.19", "notes": "Fixes", "pub_date": "2024-02-29T23:59:60.25+01:30")"));
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "0.3.19");
  EXPECT_EQ(m->notes, "Fixes");
  // A leap second counts as the next second; the offset is taken off.
  EXPECT_EQ(m->published_at, 1709251200 - 5400);
  ASSERT_TRUE(m->package);
  EXPECT_EQ(m->package->url, "https://u.example.com/v.AppImage");
  EXPECT_EQ(m->package->signature, "c2ln");
}

// The entries for other platforms are malformed on purpose: the same values under linux-x86_64
// would be refused. Without an entry for this platform the manifest still parses, and package is
// left unset.
TEST(ReleaseManifest, OptionalFieldsMayBeNullAndOtherPlatformsAreIgnored) {
  auto m = parse_release_manifest(
      R"({"version": "1.0.0", "notes": null, "pub_date": null, "extra": 1,
          "platforms": {"darwin-aarch64": 5, "windows-x86_64": {"url": 1}}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_FALSE(m->notes);
  EXPECT_FALSE(m->published_at);
  EXPECT_FALSE(m->package);
}

TEST(ReleaseManifest, RefusesBrokenManifests) {
  // Apart from the first two, each case departs from a valid manifest in one place. A repeated key
  // and a second document after the first are refused too, and null, which is fine for notes, is
  // not accepted for url.
  const char* cases[] = {
      "",
      "[]",
      R"({"version": "0.3.19", "version": "0.3.20", "platforms": {}})",
      R"({"version": "0.3.19", "platforms": {}} {})",
      R"({"platforms": {}})",
      R"({"version": 19, "platforms": {}})",
      R"({"version": "v0.3.19", "platforms": {}})",
      R"({"version": "0.3.19"})",
      R"({"version": "0.3.19", "platforms": []})",
      R"({"version": "0.3.19", "notes": 3, "platforms": {}})",
      R"({"version": "0.3.19", "pub_date": "yesterday", "platforms": {}})",
      R"({"version": "0.3.19", "platforms": {"linux-x86_64": "https://u.example.com/v"}})",
      R"({"version": "0.3.19", "platforms": {"linux-x86_64": {"url": "https://u.example.com/v"}}})",
      R"({"version": "0.3.19", "platforms": {"linux-x86_64": {"url": null, "signature": "c2ln"}}})",
      // found by the fuzz smoke: an empty address was taken as this platform's package
      R"({"version": "0.3.19", "platforms": {"linux-x86_64": {"url": "", "signature": "c2ln"}}})",
      R"({"version": "0.3.19", "platforms": {"linux-x86_64": {"url": "https://u.example.com/v", "signature": ""}}})",
      R"({"version": "", "platforms": {}})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_release_manifest(text)) << text;
}

TEST(ReleaseManifest, DatesFollowRfc3339) {
  struct Case {
    const char* text;
    // Unset means the text must be refused. No number could stand for that, since -1 is itself a
    // valid time, one second before the epoch.
    std::optional<int64_t> seconds;
  };
  // A space between date and time and a small z are accepted. An offset of -00:30 means local time
  // is behind UTC, so 03:04:05 becomes 03:34:05Z, 1800 seconds later. Refused are a 29 February
  // outside a leap year, month 13, a missing offset, a point without digits after it, an offset
  // without its colon and a month of one digit.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2025-01-02 03:04:05z", 1735787045},
      {"2025-01-02T03:04:05-00:30", 1735787045 + 1800},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2025-13-01T00:00:00Z", std::nullopt},
      {"2025-01-02T03:04:05", std::nullopt},
      {"2025-01-02T03:04:05.Z", std::nullopt},
      {"2025-01-02T03:04:05+0100", std::nullopt},
      {"2025-1-02T03:04:05Z", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc3339_seconds(c.text);
    if (c.seconds) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.seconds) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

TEST(ReleaseDecision, OnlyAHigherPrecedenceIsANewRelease) {
  auto running = *SemVer::parse("0.3.18");
  struct Case {
    const char* offered;
    bool newer;
  };
  // Numbers are compared as numbers: as text, 0.3.9 would rank above 0.3.18 and 0.10.0 below it.
  // Build metadata does not count, and a pre-release ranks below its own release but above lower
  // versions, so 0.4.0-beta.1 is newer while 0.3.18-rc.1 is not.
  const Case cases[] = {
      {"0.3.19", true},        {"0.4.0-beta.1", true}, {"0.3.18", false},
      {"0.3.18+build.7", false}, {"0.3.18-rc.1", false}, {"0.3.9", false},
      {"0.10.0", true},
  };
  for (const auto& c : cases) {
    ReleaseManifest m{c.offered, std::nullopt, std::nullopt, PlatformPackage{"https://u/v", "c2ln"}};
    auto outcome = release_for(m, running, "0.3.18");
    if (c.newer) {
      ASSERT_TRUE(std::holds_alternative<ReleaseRecord>(outcome)) << c.offered;
      const auto& r = std::get<ReleaseRecord>(outcome);
      EXPECT_EQ(r.version, c.offered);
      EXPECT_EQ(r.current_version, "0.3.18");
      EXPECT_EQ(r.download_url, "https://u/v");
    } else {
      EXPECT_TRUE(std::holds_alternative<NoNewerRelease>(outcome)) << c.offered;
    }
  }
}

TEST(ReleaseDecision, ANewerReleaseWithoutThisPlatformIsAPlatformFailureButAnOlderOneIsNot) {
  auto running = *SemVer::parse("0.3.18");
  ReleaseManifest newer{"0.3.19", std::nullopt, std::nullopt, std::nullopt};
  auto outcome = release_for(newer, running, "0.3.18");
  ASSERT_TRUE(std::holds_alternative<FeedFailure>(outcome));
  EXPECT_EQ(std::get<FeedFailure>(outcome).kind, FeedFailureKind::no_platform);

  // The version is weighed before the package is missed, so a user who is up to date gets no error
  // about the platform.
  ReleaseManifest same{"0.3.18", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(std::holds_alternative<NoNewerRelease>(release_for(same, running, "0.3.18")));
}

}  // namespace
}  // namespace vantrel
