#pragma once

// "/__vantrel/shell/update…": the page's window onto the updater.

#include <nlohmann/json.hpp>

#include <boost/asio/awaitable.hpp>

#include <string_view>

#include "server/capabilities.hpp"
#include "server/reply.hpp"
#include "server/request.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_update_path = "/__vantrel/shell/update";
inline constexpr size_t k_update_settings_limit = 4096;

// The rest of the path after the update path, leading "/" removed.
std::string_view update_sub_path(std::string_view request_path);

// Runs on the blocking pool: "check", "cancel", "install", "restart", and
// for anything else "settings" with the body.
Result<nlohmann::json> run_update_action(UpdateControl& control, std::string_view sub_path,
                                         std::string_view body);

boost::asio::awaitable<Reply> update_endpoint(const ServerState& state, Request& request,
                                              std::string_view request_path);

}  // namespace vantrel::server
