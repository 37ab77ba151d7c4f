#pragma once

// The tray's memory of what it shows, shared between the tray's creation and
// the poll task, and the decision whether a new state needs a redraw.

#include <mutex>

#include "tray/tray_status.hpp"

namespace vantrel {

enum class TrayTheme { Light, Dark };

struct TrayState {
  TrayStatus status;
  bool paused = false;
  TrayTheme theme = TrayTheme::Dark;
};

// False only when nothing the tray shows would change: same paused flag,
// kind, theme, and for NeedsYou the same count.
bool tray_needs_redraw(const TrayState& shown, const TrayState& next);

// Any thread. The lock is held only to compare and replace.
class SharedTrayState {
 public:
  explicit SharedTrayState(TrayState initial) : m_state(initial) {}

  TrayState get() const;

  // Stores next whatever the outcome; true when the tray must be redrawn.
  bool replace(const TrayState& next);

 private:
  mutable std::mutex m_mutex;
  TrayState m_state;
};

}  // namespace vantrel
