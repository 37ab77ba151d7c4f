/*
 * The texts and colours that the tray shows for a status are pinned here word for word. The
 * tooltip must be the status line behind a fixed prefix, so one table checks both.
 */
#include <gtest/gtest.h>

#include "tray/tray_status.hpp"

namespace vantrel {
namespace {

TEST(TrayStatusLine, NamesTheStatusAndAddsPausedOnlyWhereAgentsCouldRun) {
  struct Case {
    TrayStatus status;
    bool paused;
    const char* line;
  };
  // Down, silent and stopped states have their own wording, and the paused part is left off for
  // down and all stopped. One item takes the singular, "1 item needs you". The largest 32-bit
  // count must print as it is and not turn negative.
  const Case cases[] = {
      {TrayStatus::down(), false, "Supervisor not running"},
      {TrayStatus::down(), true, "Supervisor not running"},
      {TrayStatus::silent(), false, "Supervisor not answering"},
      {TrayStatus::nothing_needed(), false, "Nothing needs you"},
      {TrayStatus::nothing_needed(), true, "Nothing needs you \u00b7 workers paused"},
      {TrayStatus::needs_you(1), false, "1 item needs you"},
      {TrayStatus::needs_you(2), false, "2 items need you"},
      {TrayStatus::needs_you(3), true, "3 items need you \u00b7 workers paused"},
      {TrayStatus::needs_you(4294967295u), false, "4294967295 items need you"},
      {TrayStatus::all_stopped(), false, "Everything is stopped: nothing runs"},
      {TrayStatus::all_stopped(), true, "Everything is stopped: nothing runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(tray_status_line(c.status, c.paused), c.line);
    EXPECT_EQ(tray_tooltip(c.status, c.paused), std::string("Vantrel: ") + c.line);
  }
}

TEST(TrayStatusLine, SeparatorIsBlankMiddleDotBlankInUtf8) {
  EXPECT_EQ(tray_status_line(TrayStatus::nothing_needed(), true),
            "Nothing needs you\x20\xc2\xb7\x20workers paused");
}

TEST(TrayDotColour, EachKindHasItsOwnOpaqueColour) {
  // The fourth number is the alpha value; 255 is fully opaque.
  EXPECT_EQ(tray_dot_colour(TrayStatusKind::Down), (RgbaColour{138, 143, 152, 255}));
  EXPECT_EQ(tray_dot_colour(TrayStatusKind::NothingNeeded), (RgbaColour{47, 168, 79, 255}));
  EXPECT_EQ(tray_dot_colour(TrayStatusKind::NeedsYou), (RgbaColour{229, 160, 13, 255}));
  EXPECT_EQ(tray_dot_colour(TrayStatusKind::AllStopped), (RgbaColour{215, 58, 73, 255}));
}

}  // namespace
}  // namespace vantrel
