#pragma once

// The accept loop: every accepted connection becomes a task of its own on
// one of the server's event loops, in turn.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url_view.hpp>

#include <memory>

#include "server/event_loops.hpp"
#include "server/limits.hpp"
#include "server/listener.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

// Never returns while the listener works; ends only when the listener cannot
// be registered with the runtime. Accepts on the first of `loops` (whatever
// executor awaits it) and serves each connection on the next loop in turn;
// `loops` must outlive the server. `blocking` is the pool that runs
// capability calls that wait.
boost::asio::awaitable<void> run_server(Listener listener, std::shared_ptr<const ServerState> state,
                                        boost::asio::any_io_executor blocking, EventLoops& loops,
                                        Limits limits = {});

// Spawns run_server on `loops` and writes "serving the UI on {base_url}".
void spawn_server(EventLoops& loops, Listener listener, std::shared_ptr<const ServerState> state,
                  boost::asio::any_io_executor blocking, boost::urls::url_view base_url);

}  // namespace vantrel::server
