#include "supervisor/stop.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "supervisor/discovery.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view k_kill_line = "the Supervisor did not stop in time; killing it";

// A failing question counts as still running.
bool child_has_ended(ChildProcess& child) {
  auto ended = child.try_wait();
  return ended.ok() && ended->has_value();
}

void stop_child(SupervisorControl& control, ChildProcess& child) {
  remove_owned_pid(control.home());
  if (child_has_ended(child)) return;
  log_line("stopping the Supervisor this app started");
  (void)child.signal(SIGTERM);
  // A stopped process (and the agents of its group) holds the termination until it runs again.
  (void)child.signal_group(SIGCONT);
  const auto deadline = Clock::now() + k_stop_grace;
  while (Clock::now() < deadline) {
    if (child_has_ended(child)) return;
    std::this_thread::sleep_for(k_stop_poll);
  }
  log_line(k_kill_line);
  (void)child.signal(SIGKILL);
  // Agents it started share its group; they must not outlive it. The child is
  // not reaped yet, so its group id cannot belong to anybody else.
  (void)child.signal_group(SIGKILL);
  (void)child.wait();
}

// Gone unless kill(pid, 0) succeeds or fails with EPERM. A zombie has ended
// too: it only waits for its own parent to collect its status.
bool still_there(pid_t pid) { return process_running(pid); }

// The pid may have been reused since the record was written, and a process
// of another user is not ours to signal.
bool still_our_supervisor(pid_t pid) { return ::kill(pid, 0) == 0 && process_is_supervisor(pid); }

void stop_recorded(SupervisorControl& control, pid_t pid) {
  log_line("stopping the Supervisor an earlier run of this app started");
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);
  const auto deadline = Clock::now() + k_stop_grace;
  bool gone = false;
  while (!gone && Clock::now() < deadline) {
    gone = !still_there(pid);
    if (!gone) std::this_thread::sleep_for(k_stop_poll);
  }
  if (!gone) {
    log_line(k_kill_line);
    if (process_is_supervisor(pid)) {
      const bool leads_group = ::getpgid(pid) == pid;
      ::kill(pid, SIGKILL);
      if (leads_group) ::kill(-pid, SIGKILL);
    }
  }
  // Not our child: nothing to wait for.
  remove_owned_pid(control.home());
}

void stop_earlier_run(SupervisorControl& control) {
  auto running = discovery_pid(control.home());
  auto recorded = owned_pid(control.home());
  if (!running || !recorded || *running != *recorded) return;
  const auto pid = static_cast<pid_t>(*running);
  if (still_our_supervisor(pid)) stop_recorded(control, pid);
}

}  // namespace

void stop_supervisor(SupervisorControl& control) {
  std::optional<ChildProcess> child;
  {
    auto locked = control.lock();
    child = std::move(locked->child);
    locked->child.reset();
  }
  if (child) {
    stop_child(control, *child);
    return;
  }
  stop_earlier_run(control);
}

void refuse_further_starts(SupervisorControl& control) { control.lock()->closed = true; }

bool stop_unlisted_earlier_supervisor(SupervisorControl& control) {
  auto recorded = owned_pid(control.home());
  if (!recorded || *recorded < 1 || *recorded > 2147483647) return false;
  const auto pid = static_cast<pid_t>(*recorded);
  if (discovery_pid(control.home()) == recorded || !still_our_supervisor(pid) ||
      !process_running(pid))
    return false;
  stop_recorded(control, pid);
  return true;
}

}  // namespace vantrel
