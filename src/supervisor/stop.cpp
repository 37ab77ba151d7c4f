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

enum class Ask { terminate, wait_only };

void stop_child(SupervisorControl& control, ChildProcess& child, Ask ask) {
  remove_owned_pid(control.home());
  if (child_has_ended(child)) return;
  if (ask == Ask::terminate) {
    log_line("stopping the Supervisor this app started");
    (void)child.signal(SIGTERM);
  }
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

// A process of another user is not ours to signal.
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
    // Fifteen seconds are enough for the pid to pass to somebody else.
    if (owned_supervisor(control.home()) == pid) {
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
  if (!running) return;
  // The record must still name the very process this shell started for
  // this home: its pid alone may by now be another home's engine.
  auto recorded = owned_supervisor(control.home());
  if (!recorded || *running != *recorded) return;
  if (still_our_supervisor(*recorded)) stop_recorded(control, *recorded);
}

std::optional<ChildProcess> take_child(SupervisorControl& control) {
  auto locked = control.lock();
  std::optional<ChildProcess> child = std::move(locked->child);
  locked->child.reset();
  return child;
}

}  // namespace

void stop_supervisor(SupervisorControl& control) {
  std::optional<ChildProcess> child = take_child(control);
  if (child) {
    stop_child(control, *child, Ask::terminate);
    return;
  }
  stop_earlier_run(control);
}

void wait_for_exiting_child(SupervisorControl& control) {
  // A second SIGTERM could cut short the exit it is making.
  if (std::optional<ChildProcess> child = take_child(control))
    stop_child(control, *child, Ask::wait_only);
}

void refuse_further_starts(SupervisorControl& control) { control.lock()->closed = true; }

bool stop_unlisted_earlier_supervisor(SupervisorControl& control) {
  auto recorded = owned_supervisor(control.home());
  if (!recorded) return false;
  const pid_t pid = *recorded;
  if (discovery_pid(control.home()) == int64_t{pid} || !still_our_supervisor(pid)) return false;
  stop_recorded(control, pid);
  return true;
}

}  // namespace vantrel
