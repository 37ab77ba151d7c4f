#pragma once

// The run-event handler: marks the app as quitting on every way out, and at
// Exit removes the heartbeat, lets the updater install on quit and stops a
// Supervisor this app started. Main thread.

#include <filesystem>
#include <memory>

#include "platform/app.hpp"

namespace vantrel {

class SupervisorControl;
class UpdaterCell;

struct RunEventContext {
  std::filesystem::path home;
  std::shared_ptr<UpdaterCell> updater_cell;
  std::shared_ptr<SupervisorControl> control;
};

void on_run_event(const RunEventContext& context, platform::RunEvent event);

}  // namespace vantrel
