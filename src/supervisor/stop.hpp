#pragma once

#include <chrono>

#include "supervisor/control.hpp"

namespace vantrel {

inline constexpr std::chrono::seconds k_stop_grace{15};
inline constexpr std::chrono::milliseconds k_stop_poll{100};

// Ends the Supervisor this shell started, in this run (the child handle) or
// an earlier one (recorded in "desktop-owned.json"): SIGTERM to the process,
// checks every 100 ms for up to 15 s, then SIGKILL to it and its process
// group. An attached Supervisor, or a recorded pid that no longer runs the
// Supervisor, is never signalled. Blocks the calling thread (the exit
// sequence, the updater's restart); holds "supervisor lock" only to take the
// child. Reports nothing; it logs.
void stop_supervisor(SupervisorControl& control);

}  // namespace vantrel
