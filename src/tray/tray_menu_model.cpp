/*
 * Maps a tray state to the fixed layout of the menu: a status line, the open and inbox items, the
 * agent controls and quit, with separators between the groups. Every state gives nine entries,
 * because the pause and stop choices each add exactly one item. Only ids, texts and enabled flags
 * vary with the state.
 */
#include "tray/tray_menu_model.hpp"

#include <fmt/format.h>

namespace vantrel {

namespace {

TrayMenuEntry item(std::string id, std::string text, bool enabled) {
  return TrayMenuEntry{false, std::move(id), std::move(text), enabled};
}

TrayMenuEntry separator() { return TrayMenuEntry{true, {}, {}, false}; }

}  // namespace

std::vector<TrayMenuEntry> tray_menu_entries(const TrayState& state) {
  const TrayStatus& status = state.status;
  // With the Supervisor down, the items that need it are greyed out; open and quit stay usable.
  const bool down = status.kind == TrayStatusKind::Down;
  const std::string inbox = status.kind == TrayStatusKind::NeedsYou
                                ? fmt::format("Open the inbox ({})", status.count)
                                : std::string("Open the inbox");
  std::vector<TrayMenuEntry> entries;
  // Disabled because it only displays text and has no action.
  entries.push_back(item("tray-status", tray_status_line(status, state.paused), false));
  entries.push_back(separator());
  entries.push_back(item("tray-open", "Open Vantrel", true));
  entries.push_back(item("tray-inbox", inbox, !down));
  entries.push_back(separator());
  if (state.paused) {
    entries.push_back(item("tray-resume", "Resume all agents", !down));
  } else {
    entries.push_back(item("tray-pause", "Pause all agents (each finishes its step)", !down));
  }
  // Needs no check of down: a status has a single kind, so AllStopped already rules it out.
  if (status.kind == TrayStatusKind::AllStopped) {
    entries.push_back(item("tray-start", "Start again", true));
  } else {
    entries.push_back(item("tray-stop-all", "Stop all agents", !down));
  }
  entries.push_back(separator());
  entries.push_back(item("tray-quit", "Quit Vantrel", true));
  return entries;
}

}  // namespace vantrel
