/*
 * Answers the page's requests to the updater. The path after the update prefix picks the
 * operation: an empty one reads the status at once on the worker thread, a known name is run
 * through the blocking pool and awaited. Names and methods are checked before any body is read,
 * and the updater's own errors become JSON error replies.
 */
#include "server/update_endpoint.hpp"

#include <memory>
#include <string>

#include "server/blocking.hpp"

namespace vantrel::server {
namespace {

bool is_action(std::string_view sub) {
  return sub == "check" || sub == "cancel" || sub == "install" || sub == "restart";
}

}  // namespace

std::string_view update_sub_path(std::string_view request_path) {
  // The clamp keeps substr from throwing on a path shorter than the prefix. The prefix itself is
  // not compared; "/__vantrel/shell/update//check" gives "check", a view into the caller's string.
  std::string_view rest = request_path.substr(std::min(request_path.size(), k_update_path.size()));
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return rest;
}

Result<nlohmann::json> run_update_action(UpdateControl& control, std::string_view sub_path,
                                         std::string_view body) {
  if (sub_path == "check") return control.check();
  if (sub_path == "cancel") return control.cancel();
  if (sub_path == "install") return control.install();
  if (sub_path == "restart") {
    Status restarted = control.restart();
    if (!restarted.ok()) return std::move(restarted).take_error();
    return nlohmann::json{{"restarting", true}};
  }
  // Any other name lands here, so update_endpoint turns unknown names away with 404 first.
  return control.settings(body);
}

boost::asio::awaitable<Reply> update_endpoint(const ServerState& state, Request& request,
                                              std::string_view request_path) {
  using boost::beast::http::verb;
  if (!state.update_control) co_return missing_capability(Capability::update_control);
  std::shared_ptr<UpdateControl> control = state.update_control;
  const std::string sub(update_sub_path(request_path));
  const verb method = request.head.method();

  if (sub.empty()) {
    if (method != verb::get) co_return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
    // Reads a little state under the updater's lock; fine on a worker.
    co_return json_reply(control->status());
  }
  const bool settings = sub == "settings";
  if (!settings && !is_action(sub))
    co_return json_error(404, ErrorCode::not_found, "No such shell endpoint");
  if (method != verb::post) co_return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");

  std::string body;
  // The other actions leave the body unread and pass an empty one on.
  if (settings) {
    Result<std::string> read = co_await read_body(request.body, k_update_settings_limit);
    if (!read.ok()) co_return json_error(413, ErrorCode::too_large, "Update settings are a few fields");
    body = std::move(*read);
  }
  const unsigned refused_status = settings ? 400 : 409;
  const ErrorCode refused_code = settings ? ErrorCode::bad_request : ErrorCode::update_refused;

  // Captures by value: the call owns its strings and a reference to the control, even if this
  // coroutine is gone before it ends.
  auto action = [control, sub, body]() { return run_update_action(*control, sub, body); };
  // Stays empty when the call throws, which keeps that case (500) apart from an error the updater
  // returned (400 or 409).
  std::optional<Result<nlohmann::json>> outcome;
  try {
    outcome = co_await run_blocking(request.blocking, std::move(action));
  } catch (...) {
    // A failed or cancelled task answers below.
  }
  if (!outcome) co_return json_error(500, ErrorCode::internal, "The update control failed");
  if (!outcome->ok()) co_return json_error(refused_status, refused_code, outcome->error());
  co_return json_reply(outcome->value());
}

}  // namespace vantrel::server
