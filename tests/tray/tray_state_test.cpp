/*
 * Pairs of tray states check when the tray must be drawn again, first through the plain comparison
 * and then through the shared holder that keeps the current state. The holder's replace takes the
 * new state and answers whether a redraw is due; get reads back what was stored last.
 */
#include <gtest/gtest.h>

#include "tray/tray_state.hpp"

namespace vantrel {
namespace {

TEST(TrayRedraw, OnlyAChangeOfWhatTheTrayShowsRedraws) {
  using T = TrayTheme;
  struct Case {
    const char* name;
    TrayState shown, next;
    bool redraw;
  };
  // Kind, paused flag and theme count in every status, even a pause change while down, which the
  // status line does not show. The number counts only for needs-you: 2 then 3 redraws, but a Down
  // that carries 4 equals a plain Down.
  const Case cases[] = {
      {"same nothing-needed twice", {TrayStatus::nothing_needed(), false, T::Dark},
       {TrayStatus::nothing_needed(), false, T::Dark}, false},
      {"count 2 then 3", {TrayStatus::needs_you(2), false, T::Dark},
       {TrayStatus::needs_you(3), false, T::Dark}, true},
      {"same count", {TrayStatus::needs_you(2), true, T::Dark},
       {TrayStatus::needs_you(2), true, T::Dark}, false},
      {"kind changes", {TrayStatus::down(), false, T::Dark},
       {TrayStatus::nothing_needed(), false, T::Dark}, true},
      {"paused changes", {TrayStatus::all_stopped(), false, T::Dark},
       {TrayStatus::all_stopped(), true, T::Dark}, true},
      {"paused changes while down", {TrayStatus::down(), true, T::Dark},
       {TrayStatus::down(), false, T::Dark}, true},
      {"down turns into not answering", {TrayStatus::down(), false, T::Dark},
       {TrayStatus::silent(), false, T::Dark}, true},
      {"theme light to dark", {TrayStatus::down(), false, T::Light},
       {TrayStatus::down(), false, T::Dark}, true},
      {"a stray count outside needs-you is ignored", {TrayStatus{TrayStatusKind::Down, 4}, false, T::Dark},
       {TrayStatus::down(), false, T::Dark}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tray_needs_redraw(c.shown, c.next), c.redraw);
  }
}

TEST(SharedTrayState, StoresTheNewStateEvenWhenNoRedrawIsNeeded) {
  SharedTrayState state({TrayStatus::down(), false, TrayTheme::Dark});
  // Status and theme change together here and still give one answer. The same state once more then
  // gives false, which shows that the first call stored it.
  EXPECT_TRUE(state.replace({TrayStatus::needs_you(2), false, TrayTheme::Light}));
  EXPECT_FALSE(state.replace({TrayStatus::needs_you(2), false, TrayTheme::Light}));
  EXPECT_TRUE(state.replace({TrayStatus::needs_you(5), false, TrayTheme::Light}));
  // Both fields come from the last replace: the count moved from 2 to 5 and the theme stayed
  // Light.
  const TrayState now = state.get();
  EXPECT_EQ(now.status.count, 5u);
  EXPECT_EQ(now.theme, TrayTheme::Light);
}

}  // namespace
}  // namespace vantrel
