/*
 * Pins down the exact tray menu for a given state: the order of the entries, their ids and texts,
 * and which are enabled. lines() flattens the entries into short strings, so a whole menu is
 * compared at once and a mismatch prints readably. No GTK is involved, only the model.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tray/tray_menu_model.hpp"

namespace vantrel {
namespace {

// One line per entry: "id|text|on" or "id|text|off", "---" for a separator.
std::vector<std::string> lines(const TrayState& state) {
  std::vector<std::string> out;
  for (const TrayMenuEntry& e : tray_menu_entries(state)) {
    // For a separator the id, text and enabled flag are ignored, so the model may leave them at
    // any value.
    out.push_back(e.separator ? "---" : e.id + "|" + e.text + (e.enabled ? "|on" : "|off"));
  }
  return out;
}

TEST(TrayMenu, ItemsTextsAndEnablingFollowTheState) {
  struct Case {
    const char* name;
    TrayState state;
    std::vector<std::string> menu;
  };
  // Two choices are independent: the paused flag swaps pause for resume, and the stopped status
  // swaps stop for start. A Supervisor that is down turns off everything except open and quit, but
  // the paused flag still picks the item. The inbox shows a count only when something is pending,
  // so needs_you(1) gives "(1)" and nothing_needed() gives none. When all is stopped, the status
  // line does not mention paused workers.
  const std::vector<Case> cases = {
      {"first appearance: only open and quit work",
       {TrayStatus::down(), false, TrayTheme::Dark},
       {"tray-status|Supervisor not running|off", "---", "tray-open|Open Vantrel|on",
        "tray-inbox|Open the inbox|off", "---",
        "tray-pause|Pause all agents (each finishes its step)|off",
        "tray-stop-all|Stop all agents|off", "---", "tray-quit|Quit Vantrel|on"}},
      {"down and paused stays disabled",
       {TrayStatus::down(), true, TrayTheme::Light},
       {"tray-status|Supervisor not running|off", "---", "tray-open|Open Vantrel|on",
        "tray-inbox|Open the inbox|off", "---", "tray-resume|Resume all agents|off",
        "tray-stop-all|Stop all agents|off", "---", "tray-quit|Quit Vantrel|on"}},
      {"nothing needed",
       {TrayStatus::nothing_needed(), false, TrayTheme::Dark},
       {"tray-status|Nothing needs you|off", "---", "tray-open|Open Vantrel|on",
        "tray-inbox|Open the inbox|on", "---",
        "tray-pause|Pause all agents (each finishes its step)|on",
        "tray-stop-all|Stop all agents|on", "---", "tray-quit|Quit Vantrel|on"}},
      {"one approval",
       {TrayStatus::needs_you(1), false, TrayTheme::Dark},
       {"tray-status|1 item needs you|off", "---", "tray-open|Open Vantrel|on",
        "tray-inbox|Open the inbox (1)|on", "---",
        "tray-pause|Pause all agents (each finishes its step)|on",
        "tray-stop-all|Stop all agents|on", "---", "tray-quit|Quit Vantrel|on"}},
      {"three approvals, paused",
       {TrayStatus::needs_you(3), true, TrayTheme::Dark},
       {"tray-status|3 items need you \u00b7 workers paused|off", "---",
        "tray-open|Open Vantrel|on", "tray-inbox|Open the inbox (3)|on", "---",
        "tray-resume|Resume all agents|on", "tray-stop-all|Stop all agents|on", "---",
        "tray-quit|Quit Vantrel|on"}},
      {"all stopped and paused",
       {TrayStatus::all_stopped(), true, TrayTheme::Dark},
       {"tray-status|Everything is stopped: nothing runs|off", "---",
        "tray-open|Open Vantrel|on", "tray-inbox|Open the inbox|on", "---",
        "tray-resume|Resume all agents|on", "tray-start|Start again|on", "---",
        "tray-quit|Quit Vantrel|on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(c.state), c.menu);
  }
}

}  // namespace
}  // namespace vantrel
