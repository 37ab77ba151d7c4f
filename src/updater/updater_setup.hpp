#pragma once

// The updater step of setup when the build carries endpoint templates: log
// the settings in force, build the state, spawn the periodic loop, fill the
// cell and hand back the control the server gets. Main thread, once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updater/update_control.hpp"
#include "updater/updater_cell.hpp"
#include "updater/updater_state.hpp"

namespace vantrel {

std::shared_ptr<EnabledUpdateControl> start_updater(UpdaterServices services,
                                                    std::filesystem::path home,
                                                    std::vector<std::string> endpoints,
                                                    std::optional<std::string> updated_from,
                                                    UpdaterCell& cell);

}  // namespace vantrel
