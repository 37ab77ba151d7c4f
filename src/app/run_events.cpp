#include "app/run_events.hpp"

#include "app/single_instance.hpp"
#include "app/startup.hpp"
#include "app/updater_wiring.hpp"
#include "supervisor/stop.hpp"
#include "updater/update_install.hpp"
#include "window/app_flags.hpp"

namespace vantrel {

void on_run_event(const RunEventContext& context, platform::RunEvent event) {
  set_app_quitting();
  if (event != platform::RunEvent::exit) return;
  remove_app_heartbeat(context.home);
  if (context.updater_cell) {
    if (auto state = context.updater_cell->get()) install_on_quit(state);
  }
  if (context.control) stop_supervisor(*context.control);
  // A restart into an installed update takes over the process only now.
  run_pending_restart();
}

}  // namespace vantrel
