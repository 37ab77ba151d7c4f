/*
 * Holds the latest health verdict as one address, the last one that stayed silent, so the prober
 * writes it and status readers compare against it under a mutex separate from "supervisor lock".
 */
#include "supervisor/control.hpp"

namespace vantrel {

SupervisorControl::SupervisorControl(fs::path home, std::optional<LaunchPlan> launch)
    : m_home(std::move(home)),
      m_log_file(m_home / "logs" / "desktop-supervisor.log"),
      m_launch(std::move(launch)) {}

std::shared_ptr<SupervisorControl> SupervisorControl::create(fs::path home,
                                                             std::optional<LaunchPlan> launch) {
  return std::shared_ptr<SupervisorControl>(new SupervisorControl(std::move(home), std::move(launch)));
}

void SupervisorControl::record_health(std::string base_url, bool answering) {
  std::lock_guard lock(m_health_mutex);
  if (answering) {
    // An answer clears only its own address: silence recorded for :4000 survives an answer from
    // :5000.
    if (m_silent_url == base_url) m_silent_url.clear();
  } else {
    m_silent_url = std::move(base_url);
  }
}

bool SupervisorControl::not_answering(const std::string& base_url) const {
  std::lock_guard lock(m_health_mutex);
  return !m_silent_url.empty() && m_silent_url == base_url;
}

}  // namespace vantrel
