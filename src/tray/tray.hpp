#pragma once

// The tray item: an indicator with the status picture, a tooltip and the
// menu, kept in step with the Supervisor by its poll task.

#include <chrono>
#include <filesystem>
#include <memory>

#include "tray/tray_backend.hpp"
#include "tray/tray_commands.hpp"
#include "util/result.hpp"

namespace vantrel {

struct TraySetup {
  std::shared_ptr<TrayBackend> backend;
  std::shared_ptr<TrayActions> actions;
  // Runs the poll and the menu's requests; empty means the shell's runtime.
  TraySpawn spawn;
  std::chrono::steady_clock::duration poll_interval = std::chrono::seconds(5);
  // Where the private folder of pictures is made; empty means tray_icon_base_dir().
  std::filesystem::path icon_base;
};

// Main thread, once, from the setup hook. Builds the tray for a Supervisor
// that is down and spawns its poll. Success means a tray host shows it, so
// the caller may set tray_ready. The caller logs an error as
// "no tray item: {}": either nothing was built and no poll runs, or (for
// "no tray host is present") the item exists and polls, and appears if a
// host starts later, but does not count as shown.
Status build_tray(TraySetup setup);

}  // namespace vantrel
