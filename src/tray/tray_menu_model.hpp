#pragma once

// The tray menu for a state, as data: ids, texts and which items are enabled.
// The GTK menu is built from this table, and the tests read it directly.

#include <string>
#include <vector>

#include "tray/tray_state.hpp"

namespace vantrel {

struct TrayMenuEntry {
  bool separator = false;
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = false;
};

// Pure; any thread. Reads the state's status and paused flag only.
std::vector<TrayMenuEntry> tray_menu_entries(const TrayState& state);

}  // namespace vantrel
