#pragma once

// What the tray shows of the Supervisor: its kind of status, the texts for it
// and the colour of the status dot. Pure; any thread.

#include <cstdint>
#include <string>

namespace vantrel {

// The order indexes the dot colours.
enum class TrayStatusKind { Down, NothingNeeded, NeedsYou, AllStopped };

struct TrayStatus {
  TrayStatusKind kind = TrayStatusKind::Down;
  // Pending approvals; meaningful only for NeedsYou, where it is at least 1.
  uint32_t count = 0;
  // Down because the Supervisor named by its files did not answer (stopped or wedged).
  bool not_answering = false;

  static TrayStatus down() { return {TrayStatusKind::Down, 0}; }
  static TrayStatus silent() { return {TrayStatusKind::Down, 0, true}; }
  static TrayStatus nothing_needed() { return {TrayStatusKind::NothingNeeded, 0}; }
  static TrayStatus needs_you(uint32_t n) { return {TrayStatusKind::NeedsYou, n}; }
  static TrayStatus all_stopped() { return {TrayStatusKind::AllStopped, 0}; }
};

struct RgbaColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const RgbaColour&, const RgbaColour&) = default;
};

std::string tray_status_text(const TrayStatus& status);

// The status text, with " · workers paused" when paused matters for the kind.
std::string tray_status_line(const TrayStatus& status, bool paused);

// "Vantrel: " + the status line.
std::string tray_tooltip(const TrayStatus& status, bool paused);

RgbaColour tray_dot_colour(TrayStatusKind kind);

}  // namespace vantrel
