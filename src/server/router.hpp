#pragma once

// Every request that reaches the loopback server is answered here, in a
// fixed order: the session link, the guard (API and shell paths only), the
// session cookie (everything else), then the shell endpoints, the proxy or
// the embedded assets.

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string_view>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_api_prefix = "/api/v1";
inline constexpr std::string_view k_shell_prefix = "/__vantrel/shell";

enum class ShellEndpoint {
  save,
  open,
  notify,
  window,
  last_state,
  pick_folder,
  keep_running,
  update,
  supervisor,
  supervisor_start,
  preview,
  log,
  none,
};

// The endpoint a shell request_path names, in the table's order.
ShellEndpoint find_shell_endpoint(std::string_view request_path);

// An "upgrade" header and a "connection" value that lists upgrade.
bool is_upgrade(const RequestHead& head);

// Never fails: every outcome is a reply.
boost::asio::awaitable<Reply> route_request(std::shared_ptr<const ServerState> state,
                                            Request& request);

}  // namespace vantrel::server
