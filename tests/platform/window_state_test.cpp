/*
 * Checks where a remembered window is put back on the current monitors, and how window states
 * survive being written, parsed and loaded. Placement is tested on plain rectangles, without a
 * display; the states go through text first and then through a real file in a temporary directory.
 */
#include "platform/window_state.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "temp_dir.hpp"

namespace vantrel::platform {
namespace {

// The limit is the area's far edge less the window's size: at 1000,600 a 1280 by 820 window fits
// the first area only up to x 1920 - 1280 = 640 and y 1050 - 820 = 230. A window larger than the
// area goes to its top left corner.
TEST(WindowPlacement, ClampsIntoTheWorkAreaItOverlapsMostElseCentres) {
  const std::vector<Rect> two_monitors{{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  struct Case {
    Rect window;
    std::optional<Position> expected;
  } cases[] = {
      {{100, 80, 1280, 820}, Position{100, 80}},
      {{1000, 600, 1280, 820}, Position{640, 230}},     // pulled back in
      {{-300, -40, 1280, 820}, Position{0, 0}},
      {{2000, 100, 1280, 820}, Position{1920, 100}},    // the second monitor
      {{1800, 0, 1280, 820}, Position{1920, 0}},        // mostly on the second
      {{5000, 5000, 1280, 820}, std::nullopt},          // on no monitor now
      {{100, 100, 4000, 3000}, Position{0, 0}},         // larger than any area
  };
  for (const auto& c : cases) {
    auto got = clamp_to_work_areas(c.window, two_monitors);
    // Stops on a mismatch, because the checks below read c.expected whenever got has a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.window.x << "," << c.window.y;
    if (got) {
      EXPECT_EQ(got->x, c.expected->x) << c.window.x << "," << c.window.y;
      EXPECT_EQ(got->y, c.expected->y) << c.window.x << "," << c.window.y;
    }
  }
  EXPECT_FALSE(clamp_to_work_areas({0, 0, 100, 100}, {}));
}

TEST(WindowStates, RoundTripAndDropOnlyBadEntries) {
  WindowStates states;
  states["main"] = WindowState{1300, 900, Position{-20, 40}, true, false, true, false};
  auto parsed = parse_window_states(serialise_window_states(states));
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->count("main"), 1u);
  const WindowState& s = parsed->at("main");
  EXPECT_EQ(s.width, 1300);
  EXPECT_EQ(s.position->x, -20);
  EXPECT_TRUE(s.maximized);
  EXPECT_FALSE(s.visible);

  // Only main survives: its unknown key is ignored, while a zero width, a width given as text, and
  // an x without a y each drop their own entry.
  auto mixed = parse_window_states(
      R"({"main":{"width":800,"height":600,"future":1},"bad":{"width":0,"height":5},)"
      R"("worse":{"width":"8","height":5},"half":{"width":8,"height":5,"x":3}})");
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed->size(), 1u);
  EXPECT_FALSE(mixed->at("main").position);

  // Text after the object, or a top level that is not an object, fails the whole parse instead of
  // one entry.
  EXPECT_FALSE(parse_window_states(R"({"main":{"width":1,"height":1}} x)").ok());
  EXPECT_FALSE(parse_window_states("[]").ok());
}

TEST(WindowStates, MissingOrOversizedFileRemembersNothing) {
  TempDir dir;
  auto file = window_state_path(dir.path(), "app.vantrel.desktop");
  EXPECT_TRUE(load_window_states(file).empty());
  WindowStates states;
  WindowState small;
  small.width = 900;
  small.height = 700;
  states["main"] = small;
  ASSERT_TRUE(save_window_states(file, states).ok());
  EXPECT_EQ(load_window_states(file).size(), 1u);
  ASSERT_TRUE(save_window_states(file, {}).ok());
  // The padding alone fills the size limit, so the surrounding JSON pushes the file over it.
  std::string big = "{\"main\":{\"width\":1,\"height\":1,\"pad\":\"" +
                    std::string(k_window_state_max_bytes, 'x') + "\"}}";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fwrite(big.data(), 1, big.size(), f);
  std::fclose(f);
  EXPECT_TRUE(load_window_states(file).empty());
}

}  // namespace
}  // namespace vantrel::platform
