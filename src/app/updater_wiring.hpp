#pragma once

// The updater in the running shell: the Supervisor reached through
// supervisor/, the feed backend over what the build trusts, the runtime's
// executors, and a restart that runs the exit sequence before the installed
// program takes this process over.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed_trust.hpp"
#include "updater/supervisor_access.hpp"
#include "updater/update_control.hpp"
#include "updater/updater_cell.hpp"

namespace vantrel {

class SupervisorControl;

// SupervisorAccess over the shared SupervisorControl and the discovery files
// of its home directory.
class ShellSupervisorAccess final : public SupervisorAccess {
 public:
  explicit ShellSupervisorAccess(std::shared_ptr<SupervisorControl> control)
      : m_control(std::move(control)) {}

  bool owned_by_app() override;
  void stop_supervisor() override;
  boost::asio::awaitable<SupervisorAnswer> request(std::string method, std::string path) override;

 private:
  std::shared_ptr<SupervisorControl> m_control;
};

struct ShellUpdaterInputs {
  std::filesystem::path home;
  std::shared_ptr<SupervisorControl> control;
  std::vector<std::string> endpoints;  // the build's templates, placeholders unreplaced
  std::string version;                 // the running version
  std::optional<std::string> updated_from;
  FeedTrust trust;
  std::optional<std::filesystem::path> appimage;  // APPIMAGE as read at start
};

// The updater step of setup in a build with endpoints: logs the settings in
// force, builds the state, spawns the periodic check on the runtime, fills the
// cell and gives the enabled control. A feed backend that cannot be built
// (the trusted key does not parse) leaves updates off with that reason.
std::shared_ptr<UpdaterControl> start_shell_updater(ShellUpdaterInputs inputs, UpdaterCell& cell);

// APPIMAGE when it is set and not empty.
std::optional<std::filesystem::path> appimage_from_environment();

// Why this installation cannot replace its own program file (self_update.hpp),
// read from this process and dpkg's database; none when it can.
std::optional<std::string> self_update_refusal_here(std::string_view package);

// The feed backend's restart: remembers the program and asks the application
// to exit. Any thread.
void request_restart_into(const std::filesystem::path& program);

// The last step of the exit sequence, on the main thread: when a restart was
// requested, replaces this process by that program with this process's
// arguments. Returns when none was requested or the exec failed (logged).
void run_pending_restart();

}  // namespace vantrel
