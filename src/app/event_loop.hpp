#pragma once

// The end of start-up: registers the window-state memory, the handlers and
// the setup hook, builds the application and runs its event loop. Never
// returns: the process ends after the exit sequence.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/startup.hpp"
#include "updater/restart_marker.hpp"

namespace vantrel {

struct ApplicationContext;
class SupervisorControl;

struct ShellStart {
  std::filesystem::path home;
  std::shared_ptr<SupervisorControl> control;
  UpdaterConfig updater_config;
  std::string version;
  std::shared_ptr<UpdaterCell> updater_cell;
  std::optional<RestartMarker> restart_marker;
};

// Only the window "main" has its geometry remembered.
bool window_state_filter(std::string_view label);

[[noreturn]] void run_event_loop(const ApplicationContext& context, ShellStart start);

}  // namespace vantrel
