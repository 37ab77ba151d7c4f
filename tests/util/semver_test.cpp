/*
 * Checks that version text is parsed strictly, printed back unchanged and ordered by semantic
 * versioning precedence.
 */
#include "util/semver.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(SemVer, ParsesAndPrints) {
  auto v = SemVer::parse("0.3.18");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 3u);
  EXPECT_EQ(v->patch, 18u);
  EXPECT_EQ(v->text(), "0.3.18");
  EXPECT_EQ(SemVer::parse("1.2.3-beta.2+build.7")->text(), "1.2.3-beta.2+build.7");
  // Rejected forms include leading zeros, empty parts, a "v" prefix and a major number too large
  // for 64 bits.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "v1.2.3", "1.2.x",
                          "1.2.3+", "1..3", "99999999999999999999.0.0"})
    EXPECT_FALSE(SemVer::parse(bad).ok()) << bad;
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is below the next (semver.org's own example chain, then releases).
  const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                         "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                         "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0"};
  // Each neighbouring pair is compared both ways round. Numeric parts compare as numbers, so
  // beta.2 is below beta.11 and 1.2.0 below 1.10.0.
  for (size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto a = SemVer::parse(chain[i]).value();
    auto b = SemVer::parse(chain[i + 1]).value();
    EXPECT_TRUE(compare_precedence(a, b) < 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare_precedence(b, a) > 0) << chain[i + 1] << " > " << chain[i];
  }
  // Build metadata doesn't affect precedence, so the two rank equal although their texts differ.
  EXPECT_TRUE(compare_precedence(SemVer::parse("1.0.0+a").value(), SemVer::parse("1.0.0+b").value()) == 0);
}

}  // namespace
}  // namespace vantrel
