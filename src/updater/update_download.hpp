#pragma once

// The download task that `install` starts: fetch and verify the package,
// then install once the Supervisor runs no active task, asking again after
// each quiet wait or `wake`.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "updater/updater_state.hpp"

namespace vantrel {

// Spawned only by `install`, which set `task_running`; clears it on every way out.
boost::asio::awaitable<void> run_update_download(std::shared_ptr<UpdaterState> state);

}  // namespace vantrel
