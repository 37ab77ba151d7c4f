/*
 * Replays ends of the web process at chosen times and checks whether the answer is to reload or to
 * ask. The clock is a callback that returns a local variable, so no test waits.
 */
#include "window/page_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Ends at these offsets from the start get these answers.
TEST(PageRecovery, ReloadsAtOnceAndAsksWhenTheNextEndComesWithin30Seconds) {
  // In the third-end case the gap is 45 - 20 = 25 s, so it asks; in the last case it is 50 - 10 =
  // 40 s, so it reloads.
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> ends;
    std::vector<PageEndAction> actions;
  } cases[] = {
      {"first end", {0ms}, {PageEndAction::reload}},
      {"again soon", {0ms, 5s}, {PageEndAction::reload, PageEndAction::ask}},
      {"again at exactly 30 s", {0ms, 30s}, {PageEndAction::reload, PageEndAction::ask}},
      {"again after 30 s", {0ms, 30001ms}, {PageEndAction::reload, PageEndAction::reload}},
      // Counted from the previous end, so a page that keeps dying keeps asking.
      {"third soon after the second",
       {0ms, 20s, 45s},
       {PageEndAction::reload, PageEndAction::ask, PageEndAction::ask}},
      {"calm again after an ask",
       {0ms, 10s, 50s},
       {PageEndAction::reload, PageEndAction::ask, PageEndAction::reload}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    auto now = start;
    // now is captured by reference, so each assignment in the loop moves the clock. A new object
    // per case carries no earlier end over.
    PageRecovery recovery([&] { return now; });
    std::vector<PageEndAction> got;
    for (auto offset : c.ends) {
      now = start + offset;
      got.push_back(recovery.on_web_process_ended());
    }
    EXPECT_EQ(got, c.actions);
  }
}

}  // namespace
}  // namespace vantrel
