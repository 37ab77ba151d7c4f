#include "app/run_events.hpp"

#include "app/single_instance.hpp"
#include "app/startup.hpp"
#include "app/updater_wiring.hpp"
#include "supervisor/stop.hpp"
#include "tray/tray_icon_files.hpp"
#include "updater/update_install.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"

namespace vantrel {
namespace {

// What the exit does once the windows are gone: none of it needs the display.
void exit_steps(const RunEventContext& context) {
  remove_app_heartbeat(context.home);
  if (context.updater_cell) {
    if (auto state = context.updater_cell->get()) install_on_quit(state);
  }
  if (context.control) {
    refuse_further_starts(*context.control);
    stop_supervisor(*context.control);
  }
  remove_tray_icon_folder();
}

}  // namespace

void on_run_event(const RunEventContext& context, platform::RunEvent event) {
  set_app_quitting();
  if (event != platform::RunEvent::exit) return;
  exit_steps(context);
  // A restart into an installed update takes over the process only now.
  run_pending_restart();
}

int on_display_lost(const RunEventContext& context) {
  log_line("the display went away; quitting");
  set_app_quitting();
  exit_steps(context);
  // No restart: the new version would find no display either.
  return 0;
}

}  // namespace vantrel
