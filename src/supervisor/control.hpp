#pragma once

// The one shared object through which the shell finds, starts, watches and
// stops the Supervisor. Created on the main thread at start-up and shared by
// reference counting; home, log file and plan never change and are read
// without a lock. The child handle and the last error sit behind
// "supervisor lock", held for a whole status computation and a whole start.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "supervisor/launch_plan.hpp"
#include "util/poison_mutex.hpp"
#include "util/process.hpp"

namespace vantrel {

namespace fs = std::filesystem;

// The mutable part, behind "supervisor lock".
struct SupervisorChild {
  // The last failed start, or the early exit of the child.
  std::optional<std::string> last_error;
  // The Supervisor this shell started and has not yet seen end.
  std::optional<ChildProcess> child;
  // The child has been seen connected: once its discovery files are gone
  // while it still runs, it is on its way out, not starting.
  bool child_announced = false;
  // Set once the app exits: a start still on its way (the ensure thread,
  // a request) must not leave a Supervisor behind the exit's stop.
  bool closed = false;
};

class SupervisorControl {
 public:
  static std::shared_ptr<SupervisorControl> create(fs::path home, std::optional<LaunchPlan> launch);

  SupervisorControl(const SupervisorControl&) = delete;
  SupervisorControl& operator=(const SupervisorControl&) = delete;

  const fs::path& home() const { return m_home; }
  // home/logs/desktop-supervisor.log: the output of a Supervisor this shell started.
  const fs::path& log_file() const { return m_log_file; }
  const std::optional<LaunchPlan>& launch() const { return m_launch; }

  // Takes "supervisor lock"; a poisoned lock is fatal.
  PoisonMutex<SupervisorChild>::Guard lock() { return m_locked.lock(); }

  // The health probe's latest verdict on the Supervisor at `base_url`. Any thread.
  void record_health(std::string base_url, bool answering);
  // Whether the Supervisor at `base_url` failed its latest probe; a verdict on
  // another address (an earlier Supervisor) does not count. Any thread.
  bool not_answering(const std::string& base_url) const;

 private:
  SupervisorControl(fs::path home, std::optional<LaunchPlan> launch);

  fs::path m_home;
  fs::path m_log_file;
  std::optional<LaunchPlan> m_launch;
  PoisonMutex<SupervisorChild> m_locked{"supervisor lock"};
  mutable std::mutex m_health_mutex;
  std::string m_silent_url;  // the address that did not answer its latest probe
};

}  // namespace vantrel
