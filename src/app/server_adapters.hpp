#pragma once

// The shell's objects as the loopback server's capabilities.

#include <filesystem>
#include <memory>

#include "server/capabilities.hpp"

namespace vantrel {

class SupervisorControl;
class UpdaterControl;

// Supervisor status and start from Supervisor control; the saved UI state
// and the keep-running switch from the desktop settings of the same home.
std::shared_ptr<server::DesktopHost> make_desktop_host(std::shared_ptr<SupervisorControl> control);

// The discovery files of home, read again whenever one of them has changed.
std::shared_ptr<server::UpstreamSource> make_upstream_source(std::filesystem::path home);

std::shared_ptr<server::UpdateControl> make_update_control(std::shared_ptr<UpdaterControl> control);

}  // namespace vantrel
