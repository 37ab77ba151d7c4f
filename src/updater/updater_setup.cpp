/*
 * Brings the updater up in order: log the settings, build the state, spawn its loop, then share
 * that one state with the cell and the returned control.
 */
#include "updater/updater_setup.hpp"

#include "updater/update_check.hpp"
#include "util/log.hpp"

namespace vantrel {

std::shared_ptr<EnabledUpdateControl> start_updater(UpdaterServices services,
                                                    std::filesystem::path home,
                                                    std::vector<std::string> endpoints,
                                                    std::optional<std::string> updated_from,
                                                    UpdaterCell& cell) {
  // Has to come before create_updater_state, because home and endpoints are moved away there.
  log_line(updates_config_line(load_update_settings(home), endpoints));
  auto state = create_updater_state(std::move(services), std::move(home), std::move(endpoints),
                                    std::move(updated_from));
  spawn_update_task(state, update_check_loop(state), "update loop");
  cell.fill(state);
  return std::make_shared<EnabledUpdateControl>(state);
}

}  // namespace vantrel
