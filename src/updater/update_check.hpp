#pragma once

// Update checks: the periodic loop and the checks it or the user starts.
// At most one check or download task runs at a time (`task_running`).

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "updater/updater_state.hpp"
#include "util/result.hpp"

namespace vantrel {

// Fills "{{channel}}" (and "%7B%7Bchannel%7D%7D") and accepts only https.
Result<std::string> channel_endpoint(std::string_view endpoint_template, UpdateChannel channel);

// Starts a check unless a task runs or the phase is waiting or installed;
// answers the snapshot either way without waiting for the check.
UpdateStatus check_now(const std::shared_ptr<UpdaterState>& state);

// The check task: asks the feed and records the answer.
boost::asio::awaitable<void> run_update_check(std::shared_ptr<UpdaterState> state);

// Never ends: the first check after the start delay, then one per interval
// or whenever `wake` fires, while automatic checks are on.
boost::asio::awaitable<void> update_check_loop(std::shared_ptr<UpdaterState> state);

// Spawns a task of the state on its runtime; an escaping exception is logged.
void spawn_update_task(const std::shared_ptr<UpdaterState>& state,
                       boost::asio::awaitable<void> task, std::string_view name);

}  // namespace vantrel
