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

// Waits for the child of this run, which has been asked to end by somebody
// else, to do so: up to the stop's deadline, then SIGKILL to it and its group.
// Sends no SIGTERM of its own. Blocks the calling thread.
void wait_for_exiting_child(SupervisorControl& control);

// The exit's first word to Supervisor control: from now on no start spawns
// anything. Waits for a start in progress, whose child the stop then takes.
void refuse_further_starts(SupervisorControl& control);

// Before a start: the Supervisor that an earlier run recorded in
// "desktop-owned.json" and that still runs, but that no valid discovery file
// names (still starting, or its files are gone), can be neither attached to
// nor left beside a second one for the same home, so it is stopped as at
// exit. Gives whether one was stopped. Blocks up to the stop's deadline.
bool stop_unlisted_earlier_supervisor(SupervisorControl& control);

}  // namespace vantrel
