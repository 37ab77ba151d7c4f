/*
 * Checks how a window request becomes a Spec. A bad id refuses the whole request, whereas unusable
 * geometry is repaired: the position is dropped and a size is clamped or replaced by the caller's
 * default.
 */
#include "conversations/spec.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel {
namespace {

// validate_spec accepts this local type, so a request only needs these members and no common base.
struct Request {
  Spec::Kind kind = Spec::Kind::chat;
  std::string id = "abc";
  std::optional<double> x, y, width, height;
};

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ValidateSpec, RefusesIdsOutsideTheAllowedSetOrLength) {
  for (std::string id : {std::string(), std::string(101, 'a'), std::string("a/b"),
                         std::string("a b"), std::string("caf\xc3\xa9")}) {
    Request r;
    r.id = id;
    auto spec = validate_spec(r, 900, 700);
    ASSERT_FALSE(spec.ok()) << id;
    EXPECT_EQ(spec.error(), "Expected a chat or task id");
  }
  Request longest;
  // 98 + 2 + 1 makes 101 characters, one too many. Dropping the last leaves 100, the longest id
  // allowed.
  longest.id = std::string(98, 'Z') + "._";
  longest.id += "-";
  ASSERT_EQ(longest.id.size(), 101u);
  longest.id.pop_back();
  EXPECT_TRUE(validate_spec(longest, 900, 700).ok());
}

struct PlaceCase {
  const char* name;
  std::optional<double> x, y;
  bool kept;
};

TEST(ValidateSpec, KeepsAPositionOnlyWhenBothCoordinatesAreUsable) {
  // One unusable coordinate drops both, yet the spec stays valid. -20000 is still in range and
  // 30000 is not.
  const PlaceCase cases[] = {
      {"both", 10.5, -20000, true},
      {"x alone", 10, std::nullopt, false},
      {"y alone", std::nullopt, 10, false},
      {"too far", 30000, 10, false},
      {"infinite", inf, 10, false},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 10, false},
  };
  for (const auto& c : cases) {
    Request r;
    r.x = c.x;
    r.y = c.y;
    auto spec = validate_spec(r, 900, 700);
    ASSERT_TRUE(spec.ok()) << c.name;
    EXPECT_EQ(spec->x.has_value(), c.kept) << c.name;
    EXPECT_EQ(spec->y.has_value(), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(*spec->x, *c.x);
      EXPECT_EQ(*spec->y, *c.y);
    }
  }
}

struct SizeCase {
  std::optional<double> given;
  double expected;
};

TEST(ValidateSpec, ClampsFiniteSizesAndOtherwiseTakesTheDefault) {
  // The same value and default serve both sides, so one expected number covers width and height.
  // 100 rises to 420 and 5000 falls to 4000, but an infinity takes the default instead of the
  // nearer limit.
  const SizeCase cases[] = {{100, 420}, {5000, 4000}, {1234.5, 1234.5}, {std::nullopt, 900},
                            {inf, 900}, {-inf, 900}};
  for (const auto& c : cases) {
    Request r;
    r.width = c.given;
    r.height = c.given;
    auto spec = validate_spec(r, 900, 900);
    ASSERT_TRUE(spec.ok());
    EXPECT_EQ(spec->width, c.expected);
    EXPECT_EQ(spec->height, c.expected);
  }
  // The default itself is not clamped.
  Request r;
  // 100 and 9000 lie outside the limits for given sizes and still come back unchanged.
  auto spec = validate_spec(r, 100, 9000);
  EXPECT_EQ(spec->width, 100);
  EXPECT_EQ(spec->height, 9000);
}

}  // namespace
}  // namespace vantrel
