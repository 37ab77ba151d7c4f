/*
 * Joins the Supervisor backend for the given home with the shell's actions and returns
 * build_tray's status unchanged.
 */
#include "app/tray_seam.hpp"

#include "tray/shell_tray_actions.hpp"
#include "tray/supervisor_tray_backend.hpp"
#include "tray/tray.hpp"

namespace vantrel {

Status start_tray(const std::filesystem::path& home) {
  return build_tray(TraySetup{supervisor_tray_backend(home), shell_tray_actions()});
}

}  // namespace vantrel
