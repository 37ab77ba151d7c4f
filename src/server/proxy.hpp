#pragma once

// "/api/v1…" goes to the running Supervisor.

#include <boost/asio/awaitable.hpp>

#include <string_view>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_no_supervisor =
    "No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve";

// The request has passed the guard and the cookie check. An upgrade may take
// the socket through request.wire; a streamed answer is written there too.
boost::asio::awaitable<Reply> proxy_to_supervisor(const ServerState& state, Request& request,
                                                  std::string_view request_target, bool is_upgrade);

}  // namespace vantrel::server
