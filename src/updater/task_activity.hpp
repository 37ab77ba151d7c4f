#pragma once

// Whether the Supervisor runs an agent task: the updater installs only when
// none is active, so an installation never cuts a task off.

#include <chrono>
#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "updater/supervisor_access.hpp"

namespace vantrel {

struct TaskActivity {
  enum class Kind { idle, busy, unknown };
  Kind kind = Kind::unknown;
  uint64_t count = 0;  // at least 1 when busy

  static TaskActivity idle() { return {Kind::idle, 0}; }
  static TaskActivity busy(uint64_t n) { return {Kind::busy, n}; }
  static TaskActivity unknown() { return {Kind::unknown, 0}; }
  bool operator==(const TaskActivity&) const = default;
};

// "Idle", "Busy(3)", "Unknown".
std::string task_activity_text(const TaskActivity& activity);

// The answer to GET /tasks: Unknown unless it is 200 with a strict task list.
TaskActivity task_activity_from_answer(const SupervisorAnswer& answer);

// Never fails: every failure is Unknown; no Supervisor is Idle.
boost::asio::awaitable<TaskActivity> any_task_running(SupervisorAccess& supervisor);

// For callers outside the runtime (the exit step, the restart operation):
// runs the question on a runtime of its own and blocks, at most `deadline`
// (then Unknown).
TaskActivity any_task_running_blocking(SupervisorAccess& supervisor,
                                       std::chrono::steady_clock::duration deadline);

}  // namespace vantrel
