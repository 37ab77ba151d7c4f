#pragma once

// The updater's one piece of shared state. Everything behind "updates lock"
// is read and changed only in short steps; the lock is never held while a
// file is read, a request is made or a wait is in progress.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "updater/supervisor_access.hpp"
#include "updater/update_backend.hpp"
#include "updater/update_status.hpp"
#include "updater/updater_timing.hpp"
#include "updater/wake_signal.hpp"

namespace vantrel {

// What the state is built on; app/ supplies the real ones.
struct UpdaterServices {
  std::string running_version;
  std::shared_ptr<UpdateBackend> backend;
  std::shared_ptr<SupervisorAccess> supervisor;
  boost::asio::any_io_executor runtime;   // the periodic loop, check and download tasks
  boost::asio::any_io_executor blocking;  // feed calls and the installation
  UpdaterTiming timing = UpdaterTiming::production();
};

// The fields behind "updates lock".
struct UpdaterGuarded {
  UpdateStatus status;
  std::optional<ReleaseRecord> found_update;
  std::optional<Package> package_bytes;
  bool install_requested = false;
  bool task_running = false;  // a check or the download task runs; never both
  bool installing = false;    // install_update is between taking and settling the package
  std::stop_source download_stop;  // cancel aborts a download in progress
};

class UpdaterState {
 public:
  UpdaterState(UpdaterServices services, std::filesystem::path home,
               std::vector<std::string> endpoints);
  UpdaterState(const UpdaterState&) = delete;
  UpdaterState& operator=(const UpdaterState&) = delete;

  const UpdaterServices& services() const { return m_services; }
  const std::filesystem::path& home() const { return m_home; }
  const std::vector<std::string>& endpoints() const { return m_endpoints; }
  WakeSignal& wake() { return m_wake; }

  // Runs fn(UpdaterGuarded&) under "updates lock" and answers its result.
  // fn must not wait, read files or call out.
  template <class F>
  auto locked(F&& fn) {
    std::lock_guard lock(m_lock);
    return fn(m_guarded);
  }

  // Marks the end of an installation attempt for install_on_quit.
  void settle_install(UpdaterGuarded& guarded);
  // Blocks up to `limit` while an installation runs; true when none runs.
  bool wait_for_install(UpdaterTiming::Duration limit);

 private:
  UpdaterServices m_services;
  std::filesystem::path m_home;
  std::vector<std::string> m_endpoints;
  WakeSignal m_wake;
  std::mutex m_lock;  // "updates lock"
  std::condition_variable m_install_settled;
  UpdaterGuarded m_guarded;
};

// Builds the state and stores its first status, with `updated_from` from a
// fresh restart marker. Called once by start-up.
std::shared_ptr<UpdaterState> create_updater_state(UpdaterServices services,
                                                   std::filesystem::path home,
                                                   std::vector<std::string> endpoints,
                                                   std::optional<std::string> updated_from);

// The stored status refreshed with the settings files as they are now.
UpdateStatus snapshot_update_status(UpdaterState& state);

// The start-up line: "updates: {} channel, {}, signed updates from {}".
std::string updates_config_line(const UpdateSettings& settings, const std::vector<std::string>& endpoints);

}  // namespace vantrel
