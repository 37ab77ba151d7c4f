/*
 * Keeps the last tray state behind a mutex and decides whether a new one looks different.
 */
#include "tray/tray_state.hpp"

namespace vantrel {

bool tray_needs_redraw(const TrayState& shown, const TrayState& next) {
  if (shown.paused != next.paused) return true;
  if (shown.status.kind != next.status.kind) return true;
  if (shown.status.not_answering != next.status.not_answering) return true;
  // The count shows only for NeedsYou, so a change in it matters for that kind alone.
  if (next.status.kind == TrayStatusKind::NeedsYou && shown.status.count != next.status.count) {
    return true;
  }
  return shown.theme != next.theme;
}

TrayState SharedTrayState::get() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

bool SharedTrayState::replace(const TrayState& next) {
  std::lock_guard lock(m_mutex);
  // Compare and store share one lock, so no other replace can slip in between and make the answer
  // stale.
  const bool redraw = tray_needs_redraw(m_state, next);
  m_state = next;
  return redraw;
}

}  // namespace vantrel
