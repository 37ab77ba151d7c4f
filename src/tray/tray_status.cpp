/*
 * Turns a status into what the user sees: a sentence, a line that may mention paused workers, a
 * tooltip and a dot colour. The texts build on each other, from tray_status_text through
 * tray_status_line to tray_tooltip. All are pure functions of their arguments.
 */
#include "tray/tray_status.hpp"

#include <fmt/format.h>

namespace vantrel {

std::string tray_status_text(const TrayStatus& status) {
  switch (status.kind) {
    case TrayStatusKind::Down:
      return status.not_answering ? "Supervisor not answering" : "Supervisor not running";
    case TrayStatusKind::NothingNeeded:
      return "Nothing needs you";
    case TrayStatusKind::NeedsYou:
      return status.count == 1 ? std::string("1 item needs you")
                               : fmt::format("{} items need you", status.count);
    case TrayStatusKind::AllStopped:
      return "Everything is stopped: nothing runs";
  }
  // Reached only by a value outside the enum, since every kind returns above.
  return {};
}

std::string tray_status_line(const TrayStatus& status, bool paused) {
  std::string line = tray_status_text(status);
  // When the Supervisor is down or everything is stopped, the paused flag adds nothing and is left
  // out. With one pending item and paused set, the line reads "1 item needs you · workers paused".
  const bool paused_matters =
      status.kind == TrayStatusKind::NothingNeeded || status.kind == TrayStatusKind::NeedsYou;
  if (paused && paused_matters) line += " \u00b7 workers paused";
  return line;
}

std::string tray_tooltip(const TrayStatus& status, bool paused) {
  return fmt::format("Vantrel: {}", tray_status_line(status, paused));
}

RgbaColour tray_dot_colour(TrayStatusKind kind) {
  switch (kind) {
    case TrayStatusKind::Down:
      return {138, 143, 152, 255};
    case TrayStatusKind::NothingNeeded:
      return {47, 168, 79, 255};
    case TrayStatusKind::NeedsYou:
      return {229, 160, 13, 255};
    case TrayStatusKind::AllStopped:
      return {215, 58, 73, 255};
  }
  // All zero, so an unlisted kind gets a fully transparent dot.
  return {};
}

}  // namespace vantrel
