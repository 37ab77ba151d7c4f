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

}  // namespace vantrel
