#pragma once

// Every duration and the clock the updater uses, in one place, so tests run
// the state machine in milliseconds with a clock of their own.

#include <chrono>
#include <cstdint>
#include <functional>

namespace vantrel {

struct UpdaterTiming {
  using Duration = std::chrono::steady_clock::duration;

  Duration start_delay;    // before the first automatic check
  Duration hour;           // the unit of checkHours
  Duration quiet_wait;     // between questions while Supervisor tasks are active
  Duration restart_delay;  // lets the restart reply reach the page first
  Duration quit_query;     // overall limit of the task question at exit and restart
  Duration quit_install;   // how long quitting waits for a running installation
  std::function<std::chrono::system_clock::time_point()> clock;

  static UpdaterTiming production();
};

// Milliseconds since the Unix epoch; 0 before it.
uint64_t epoch_ms(std::chrono::system_clock::time_point at);

}  // namespace vantrel
