#pragma once

// Installing a verified package, the restart marker written before it, the
// install step at exit and the restart into the installed version.

#include <memory>
#include <string_view>

#include "updater/updater_state.hpp"

namespace vantrel {

// Blocking (blocking pool, or the main thread at exit). True when the held
// package was installed; false when none was held or the install failed,
// which keeps the package for another attempt.
bool install_update(UpdaterState& state, std::string_view reason);

// The updater's step in the exit sequence, on the main thread: installs a
// requested, verified package when no Supervisor task is active. Waits a
// bounded time for an installation that is already running.
void install_on_quit(const std::shared_ptr<UpdaterState>& state);

// Body of the restart thread: stops a Supervisor this application started
// and restarts into the installed version.
void restart_into_update(std::shared_ptr<UpdaterState> state);

}  // namespace vantrel
