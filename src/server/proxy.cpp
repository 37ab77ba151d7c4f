#include "server/proxy.hpp"

namespace vantrel::server {

// Forwarding is not built yet: every API call answers as if no Supervisor
// were running, which the page already handles.
boost::asio::awaitable<Reply> proxy_to_supervisor(const ServerState&, Request&, std::string_view,
                                                  bool is_upgrade) {
  if (is_upgrade) co_return empty_reply(503);
  co_return json_error(503, ErrorCode::supervisor_unavailable, k_no_supervisor);
}

}  // namespace vantrel::server
