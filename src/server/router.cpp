/*
 * Picks the handler for a request, or refuses it, in one pass through route_request. The target is
 * parsed once; areas are told apart by prefix, and the first check that fails returns its reply
 * and ends the pass. Shell paths are looked up in k_shell_table by find_shell_endpoint, and
 * shell_reply turns the result into a call. A new shell endpoint therefore needs an enumerator, a
 * table row and a case in that switch.
 */
#include "server/router.hpp"

#include <boost/container/small_vector.hpp>

#include <array>
#include <string>
#include <vector>

#include "server/asset_reply.hpp"
#include "server/guard.hpp"
#include "server/preview.hpp"
#include "server/proxy.hpp"
#include "server/session.hpp"
#include "server/shell_endpoints.hpp"
#include "server/task_files.hpp"
#include "server/update_endpoint.hpp"
#include "util/log.hpp"

namespace vantrel::server {
namespace {

struct ShellRow {
  std::string_view path;
  bool prefix;  // matches the path and everything under it
  ShellEndpoint endpoint;
};

// The first matching row wins. "supervisor" may stand before "supervisor/start" only because it
// matches exactly; as a prefix row it would swallow the longer path. Keep the count in step with
// the rows: one too high adds a zeroed row, with an empty path and the endpoint `save`.
constexpr std::array<ShellRow, 12> k_shell_table{{
    {"/__vantrel/shell/save", false, ShellEndpoint::save},
    {"/__vantrel/shell/open", false, ShellEndpoint::open},
    {"/__vantrel/shell/notify", false, ShellEndpoint::notify},
    {"/__vantrel/shell/window", false, ShellEndpoint::window},
    {"/__vantrel/shell/last-state", false, ShellEndpoint::last_state},
    {"/__vantrel/shell/pick-folder", false, ShellEndpoint::pick_folder},
    {"/__vantrel/shell/keep-running", false, ShellEndpoint::keep_running},
    {k_update_path, true, ShellEndpoint::update},
    {"/__vantrel/shell/supervisor", false, ShellEndpoint::supervisor},
    {"/__vantrel/shell/supervisor/start", false, ShellEndpoint::supervisor_start},
    {"/__vantrel/shell/preview", false, ShellEndpoint::preview},
    {"/__vantrel/shell/log", false, ShellEndpoint::log},
}};

bool lists_upgrade(std::string_view value) {
  std::string lower(value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find("upgrade") != std::string::npos;
}

// A cookie header holds a few pieces: they fit without an allocation.
boost::container::small_vector<std::string_view, 8> split(std::string_view text, char separator) {
  // Pieces are views into `text` and are not trimmed: "a=1; b=2" gives "a=1" and " b=2". Empty
  // text gives one empty piece.
  boost::container::small_vector<std::string_view, 8> pieces;
  for (;;) {
    size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

bool carries_session_cookie(const Session& session, const RequestHead& head) {
  for (std::string_view value : header_values(head, "cookie")) {
    // An unreadable cookie header is skipped, not refused, so another one in the same request can
    // still carry the session.
    if (!is_header_text(value)) continue;
    auto pieces = split(value, ';');
    if (has_session_cookie(session, pieces)) return true;
  }
  return false;
}

Reply no_such_shell_endpoint() {
  return json_error(404, ErrorCode::not_found, "No such shell endpoint");
}

boost::asio::awaitable<Reply> shell_reply(const ServerState& state, Request& request,
                                          std::string_view request_path) {
  switch (find_shell_endpoint(request_path)) {
    case ShellEndpoint::save:
      co_return co_await save_or_open_task_file(state, request, TaskFileAction::save);
    case ShellEndpoint::open:
      co_return co_await save_or_open_task_file(state, request, TaskFileAction::open);
    case ShellEndpoint::notify:
      co_return co_await notify_endpoint(state, request);
    case ShellEndpoint::window:
      co_return co_await window_endpoint(state, request);
    case ShellEndpoint::last_state:
      co_return co_await last_state_endpoint(state, request);
    case ShellEndpoint::pick_folder:
      co_return co_await pick_folder_endpoint(state, request);
    case ShellEndpoint::keep_running:
      co_return co_await keep_running_endpoint(state, request);
    case ShellEndpoint::update:
      // The one endpoint here that is also given the path: its row matches by prefix, so several
      // paths lead to it.
      co_return co_await update_endpoint(state, request, request_path);
    case ShellEndpoint::supervisor:
      co_return co_await supervisor_status_endpoint(state, request);
    case ShellEndpoint::supervisor_start:
      co_return co_await supervisor_start_endpoint(state, request);
    case ShellEndpoint::preview:
      co_return co_await preview_post_endpoint(state, request);
    case ShellEndpoint::log:
      co_return co_await log_endpoint(state, request);
    case ShellEndpoint::none:
      break;
  }
  co_return no_such_shell_endpoint();
}

}  // namespace

// Expects a path without its query: exact rows compare the whole text, so
// "/__vantrel/shell/log?x=1" would find nothing.
ShellEndpoint find_shell_endpoint(std::string_view request_path) {
  for (const ShellRow& row : k_shell_table) {
    bool hit = row.prefix ? path_has_prefix(request_path, row.path) : request_path == row.path;
    if (hit) return row.endpoint;
  }
  return ShellEndpoint::none;
}

bool is_upgrade(const RequestHead& head) {
  // Presence is enough here, even with an empty value; the connection header must still list
  // upgrade.
  if (!first_header(head, "upgrade")) return false;
  for (std::string_view value : header_values(head, "connection"))
    if (is_header_text(value) && lists_upgrade(value)) return true;
  return false;
}

// `state` is taken by value so that the coroutine keeps it alive while handlers, which get only a
// reference, are suspended. `request` is a reference, and the parsed uri views its head, so the
// caller must keep both until the reply is there.
boost::asio::awaitable<Reply> route_request(std::shared_ptr<const ServerState> state,
                                            Request& request) {
  const RequestHead& head = request.head;
  std::optional<RequestUri> uri = parse_request_uri(head.target());
  if (!uri) co_return json_error(400, ErrorCode::bad_request, "Bad request target");

  // The link applies the guard itself and needs no cookie.
  if (uri->path == k_session_path) co_return redeem_session_link(*state->session, head);

  // Found before the checks because both refusals depend on it: an upgrade is refused without a
  // body, other requests with JSON.
  const bool upgrade = is_upgrade(head);
  // The prefix tests read the target with its query, which path_has_prefix allows for:
  // "/api/v1?x=1" is an API request. "/api/v10" is not, and ends up with the assets.
  const bool is_api = path_has_prefix(uri->target, k_api_prefix);
  const bool is_shell = path_has_prefix(uri->target, k_shell_prefix);
  // Previews are served like shell endpoints: guarded, and only to the app.
  const bool is_preview = !is_api && !is_shell && path_has_prefix(uri->target, k_preview_path);
  const std::string_view method = head.method_string();

  // Asset paths skip the guard but not the cookie check below.
  if (is_api || is_shell || is_preview) {
    if (std::optional<std::string> reason = guard_request(head)) {
      debug_fmt("refused {} {}: {}", method, uri->target, *reason);
      if (upgrade) co_return empty_reply(403);
      co_return json_error(403, ErrorCode::forbidden, "Refused by the desktop proxy: " + *reason);
    }
  }

  if (!carries_session_cookie(*state->session, head)) {
    debug_fmt("refused {} {}: no session", method, uri->target);
    if (upgrade) co_return empty_reply(401);
    co_return json_error(401, ErrorCode::unauthorized,
                         "Only the Vantrel app's own window can use this server.");
  }
  // Set before any handler below runs, as they share this request; replies returned earlier leave
  // it false.
  request.with_session = true;

  // Only the proxy gets the target, so the query can travel on; the other handlers are passed the
  // bare path or find the rest in the head.
  if (is_api) co_return co_await proxy_to_supervisor(*state, request, uri->target, upgrade);
  if (is_shell) co_return co_await shell_reply(*state, request, uri->path);
  if (is_preview) co_return preview_get_endpoint(*state, head, uri->path);
  co_return asset_reply(*state, head.method(), uri->path);
}

}  // namespace vantrel::server
