/*
 * Checks how the restart marker, a small JSON object, is parsed, written and judged by age. Tables
 * of cases cover parsing and freshness, and the written form is compared as exact text and then
 * read back. The current time is passed in as a number, so no case depends on the clock.
 */
#include "updater/restart_marker.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The four keys must each appear once with the right type, and nothing but white space may follow
// the object. Key order, spacing and unknown keys do not matter.
TEST(RestartMarker, ParsesStrictlyWithAllFourKeys) {
  struct Case {
    std::string name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"compact", R"({"from":"0.3.17","to":"0.3.18","restartSupervisor":true,"at":1700000000000})", true},
      {"spaced, keys reordered, unknown key",
       "\n { \"at\": 5, \"to\": \"b\", \"extra\": [1], \"from\": \"a\", \"restartSupervisor\": false }\n", true},
      {"missing at", R"({"from":"a","to":"b","restartSupervisor":true})", false},
      {"missing from", R"({"to":"b","restartSupervisor":true,"at":1})", false},
      {"repeated to", R"({"from":"a","to":"b","to":"c","restartSupervisor":true,"at":1})", false},
      {"trailing text", R"({"from":"a","to":"b","restartSupervisor":true,"at":1}x)", false},
      {"second value", R"({"from":"a","to":"b","restartSupervisor":true,"at":1} {})", false},
      {"negative at", R"({"from":"a","to":"b","restartSupervisor":true,"at":-1})", false},
      {"fractional at", R"({"from":"a","to":"b","restartSupervisor":true,"at":1.5})", false},
      {"at as text", R"({"from":"a","to":"b","restartSupervisor":true,"at":"1"})", false},
      {"flag as number", R"({"from":"a","to":"b","restartSupervisor":1,"at":1})", false},
      {"version as number", R"({"from":3,"to":"b","restartSupervisor":true,"at":1})", false},
      {"array", R"(["a","b",true,1])", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_restart_marker(c.text).ok(), c.valid) << c.name;

  // This is the largest uint64_t, 2^64 - 1. A parser going through a double would round it to 2^64
  // and the comparison would fail.
  auto marker = parse_restart_marker(
      R"({"from":"0.3.17","to":"0.3.18","restartSupervisor":true,"at":18446744073709551615})");
  ASSERT_TRUE(marker.ok());
  EXPECT_EQ(*marker, (RestartMarker{"0.3.17", "0.3.18", true, 18446744073709551615ull}));
}

TEST(RestartMarker, IsWrittenCompactlyInFieldOrderAndReadsBack) {
  RestartMarker marker{"0.3.17", "0.4.0-beta.1", false, 1700000000123};
  const std::string text = serialize_restart_marker(marker);
  // Compared byte for byte, so the order of the keys is part of the format; sorted keys would put
  // "at" first.
  EXPECT_EQ(text, R"({"from":"0.3.17","to":"0.4.0-beta.1","restartSupervisor":false,"at":1700000000123})");
  EXPECT_EQ(*parse_restart_marker(text), marker);
}

TEST(RestartMarker, IsFreshForAnHourAndWhenWrittenInTheFuture) {
  const uint64_t now = 1'700'000'000'000;
  struct Case {
    uint64_t at;
    bool fresh;
  };
  // Times are in milliseconds. An age of exactly 3,600,000 is still fresh and one more is not. For
  // the marker a day ahead, a plain unsigned now - at would wrap round to a huge age.
  const Case cases[] = {
      {now, true},
      {now - 3'600'000, true},
      {now - 3'600'001, false},
      {now + 86'400'000, true},
      {0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(restart_marker_is_fresh(RestartMarker{"a", "b", false, c.at}, now), c.fresh) << c.at;
  // Zero has no special meaning: here the age is 0, while the 0 in the table is refused for being
  // too old.
  EXPECT_TRUE(restart_marker_is_fresh(RestartMarker{"a", "b", false, 0}, 0));
}

}  // namespace
}  // namespace vantrel
