/*
 * Compares each web process end with the one before it: ends at 0, 20 and 45 s give reload, ask,
 * ask.
 */
#include "window/page_recovery.hpp"

namespace vantrel {

PageEndAction PageRecovery::on_web_process_ended() {
  const auto now = m_clock();
  const bool again = m_last_end && now - *m_last_end <= k_page_end_repeat_window;
  m_last_end = now;
  return again ? PageEndAction::ask : PageEndAction::reload;
}

}  // namespace vantrel
