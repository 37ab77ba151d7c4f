#pragma once

// The end of start-up: registers the window-state memory, the handlers and
// the setup hook, builds the application and runs its event loop. Never
// returns: the process ends after the exit sequence.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/setup_app.hpp"

namespace vantrel {

struct ApplicationContext;

// Only the window "main" has its geometry remembered.
bool window_state_filter(std::string_view label);

[[noreturn]] void run_event_loop(const ApplicationContext& context, ShellStart start);

}  // namespace vantrel
