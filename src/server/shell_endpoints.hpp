#pragma once

// "/__vantrel/shell/…": the page's channel into the shell. Each endpoint
// checks its method, reads its body under its own limit, parses it, checks
// its capability, then runs the one platform or file call on the blocking
// pool and waits for it there, so no worker thread blocks. Each call holds
// its own reference to the capability: a request dropped while it waits
// leaves the call to finish alone. The endpoints keep no state.
// Worker threads, any number at once.

#include <boost/asio/awaitable.hpp>

#include <cstddef>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

inline constexpr size_t k_notify_body_limit = 8192;
inline constexpr size_t k_window_body_limit = 2048;
inline constexpr size_t k_pick_folder_body_limit = 4096;
inline constexpr size_t k_last_state_body_limit = 524'288;
inline constexpr size_t k_keep_running_body_limit = 1024;
inline constexpr size_t k_log_body_limit = 4096;

// Used for a window request that gives no size, in logical pixels.
inline constexpr double k_window_default_width = 900;
inline constexpr double k_window_default_height = 700;

// GET: the Supervisor status, 200.
boost::asio::awaitable<Reply> supervisor_status_endpoint(const ServerState& state,
                                                         Request& request);
// POST: starts a Supervisor when none runs; 202 with the status after the
// attempt, also when it failed (the status says why).
boost::asio::awaitable<Reply> supervisor_start_endpoint(const ServerState& state,
                                                        Request& request);
boost::asio::awaitable<Reply> notify_endpoint(const ServerState& state, Request& request);
boost::asio::awaitable<Reply> window_endpoint(const ServerState& state, Request& request);
boost::asio::awaitable<Reply> pick_folder_endpoint(const ServerState& state, Request& request);
// POST {line}: writes one cleaned line from the page to the shell's log, 200.
boost::asio::awaitable<Reply> log_endpoint(const ServerState& state, Request& request);
// GET, PUT, DELETE of the page's saved UI state.
boost::asio::awaitable<Reply> last_state_endpoint(const ServerState& state, Request& request);
// GET and PUT of the keep-running switch.
boost::asio::awaitable<Reply> keep_running_endpoint(const ServerState& state, Request& request);

}  // namespace vantrel::server
