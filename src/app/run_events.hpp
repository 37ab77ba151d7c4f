#pragma once

// The run-event handler: marks the app as quitting on every way out, and at
// Exit removes the heartbeat, lets the updater install on quit, stops a
// Supervisor this app started and removes the tray's pictures. Main thread.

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

// The display went away: the same steps as at Exit, on the thread that
// noticed and without GTK, then no restart. Gives the exit status.
int on_display_lost(const RunEventContext& context);

}  // namespace vantrel
