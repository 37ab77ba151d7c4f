/*
 * Answers the page's requests to the desktop shell, such as starting the supervisor, saving state,
 * showing notifications and opening windows. An endpoint checks the method, reads any body under a
 * size limit and parses it, then runs the capability call on the pool in request.blocking through
 * outcome_of, so the event loop does not wait for it; log lines are written directly. Back in the
 * coroutine the outcome becomes a reply. Tasks hold their own shared pointers and values instead
 * of references to the state or the request.
 */
#include "server/shell_endpoints.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "conversations/spec.hpp"
#include "server/blocking.hpp"
#include "server/capabilities.hpp"
#include "server/shell_bodies.hpp"
#include "util/log.hpp"
#include "util/strict_json.hpp"
#include "util/utf8.hpp"

namespace vantrel::server {
namespace {

using boost::asio::awaitable;
using boost::beast::http::verb;

// The outer optional tells only whether the task finished; the value inside may be a Result or an
// optional that carries the call's own failure, so callers test two levels. detail::Stored stands
// between them because a call may return void, as in last_state_delete, and an optional cannot
// hold void.
template <class F>
using Outcome = std::optional<detail::Stored<std::invoke_result_t<F>>>;

// The call's value, or nothing when its task failed (threw or was cancelled).
template <class F>
awaitable<Outcome<F>> outcome_of(boost::asio::any_io_executor pool, F call) {
  // An exception from the task is rethrown at this co_await. Without the catch it would leave the
  // endpoint's coroutine instead of becoming a reply.
  try {
    co_return co_await run_blocking(std::move(pool), std::move(call));
  } catch (...) {
    // The exception's text is dropped here and not logged, so callers can answer only with a
    // general message.
    co_return std::nullopt;
  }
}

Reply method_not_allowed() {
  return json_error(405, ErrorCode::method_not_allowed, "Method not allowed");
}

Reply internal(std::string_view message) { return json_error(500, ErrorCode::internal, message); }

// Start-up always installs one; a missing host fails the task (and so the
// request) instead of the process.
DesktopHost& host(const std::shared_ptr<DesktopHost>& desktop) {
  // Call this from inside a task, where outcome_of catches the throw; called directly in an
  // endpoint, it would escape from the coroutine.
  if (!desktop) throw std::logic_error("the server state has no desktop host");
  return *desktop;
}

// The status keeps its members in their fixed order, so json_reply (which
// sorts them) does not serve here.
Reply status_reply(unsigned status, const nlohmann::ordered_json& snapshot) {
  Reply reply;
  reply.status = status;
  reply.add_header("content-type", "application/json");
  // dump throws when a string in the snapshot is not valid UTF-8. The reply then keeps its status
  // and goes out with an empty body.
  try {
    reply.body = snapshot.dump();
  } catch (const nlohmann::json::exception&) {
    reply.body.clear();
  }
  return reply;
}

// Serves both supervisor endpoints: start selects POST, start_supervisor and 202, while its
// absence selects GET, supervisor_status and 200.
awaitable<Reply> supervisor_endpoint(const ServerState& state, Request& request, bool start) {
  if (request.head.method() != (start ? verb::post : verb::get)) co_return method_not_allowed();
  // The task gets a shared pointer of its own, so the host lives at least as long as the call on
  // the pool.
  std::shared_ptr<DesktopHost> desktop = state.desktop;
  auto task = [desktop, start] {
    return start ? host(desktop).start_supervisor() : host(desktop).supervisor_status();
  };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("The Supervisor control failed");
  co_return status_reply(start ? 202 : 200, *outcome);
}

// desktop is taken by value because a coroutine keeps a reference parameter as a mere reference;
// the copy lives in the frame across each co_await.
awaitable<Reply> last_state_get(std::shared_ptr<DesktopHost> desktop, Request& request) {
  // Parsing happens inside the task as well, so a large saved document does not hold up the event
  // loop.
  auto task = [desktop]() -> std::optional<Json> {
    std::optional<std::string> text = host(desktop).read_last_state();
    if (!text) return std::nullopt;
    Result<Json> document = parse_strict_json(*text);
    // Saved text that is not strict JSON is treated as if nothing were saved, so the page never
    // receives a broken document.
    if (!document.ok()) return std::nullopt;
    return std::move(*document);
  };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  // The first test covers a task that failed, the second one that found no usable document; both
  // give the same 404. Their order matters, since *outcome may be read only when outcome is set.
  if (!outcome || !*outcome) co_return json_error(404, ErrorCode::not_found, "Nothing saved");
  co_return json_reply(**outcome);
}

awaitable<Reply> last_state_put(std::shared_ptr<DesktopHost> desktop, Request& request) {
  Result<std::string> body = co_await read_body(request.body, k_last_state_body_limit);
  if (!body.ok()) co_return json_error(413, ErrorCode::too_large, "Too large");
  // The body is handed over unparsed, so judging it is left to write_last_state. The task owns the
  // bytes by move and needs nothing from the request while it runs.
  auto task = [desktop, bytes = std::move(*body)] { return host(desktop).write_last_state(bytes); };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("Failed");
  // Here the task ran but the host refused the bytes; its error text goes to the page as it is,
  // unlike the fixed message for a failed task.
  if (!outcome->ok()) co_return json_error(400, ErrorCode::bad_request, outcome->error());
  co_return json_reply({{"saved", true}});
}

awaitable<Reply> last_state_delete(std::shared_ptr<DesktopHost> desktop, Request& request) {
  auto task = [desktop] { host(desktop).clear_last_state(); };
  // Clearing is best effort: the answer is the same whatever happened.
  (void)co_await outcome_of(request.blocking, std::move(task));
  co_return json_reply({{"cleared", true}});
}

// The top-level boolean keepRunning; other members are ignored.
std::optional<bool> keep_running_value(std::string_view body) {
  Result<Json> document = parse_strict_json(body);
  // An array or a bare value is turned away before the member lookup: {"keepRunning": true, "x":
  // 1} passes this test, [true] does not.
  if (!document.ok() || !document->is_object()) return std::nullopt;
  auto member = document->find("keepRunning");
  if (member == document->end()) return std::nullopt;
  return json_bool(*member);
}

awaitable<Reply> keep_running_put(std::shared_ptr<DesktopHost> desktop, Request& request) {
  Result<std::string> body = co_await read_body(request.body, k_keep_running_body_limit);
  if (!body.ok()) co_return json_error(413, ErrorCode::too_large, "Too large");
  // Decided before the task is made, so a malformed body never reaches the host.
  std::optional<bool> on = keep_running_value(*body);
  if (!on)
    co_return json_error(400, ErrorCode::bad_request, R"(Send { "keepRunning": true or false })");
  auto task = [desktop, value = *on] { return host(desktop).set_keep_running(value); };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("Failed");
  // A non-empty error means the task ran but the switch was not saved. The reason goes to the log,
  // and the page gets a fixed sentence.
  if (!outcome->error.empty()) {
    log_fmt("keep-running not saved: {}", outcome->error);
    co_return json_error(500, ErrorCode::files_failed, "The keep-running switch could not be saved");
  }
  // Reports the value the host returned in in_force, not the one the page sent, so the page should
  // take its switch position from the reply.
  co_return json_reply({{"keepRunning", outcome->in_force}});
}

}  // namespace

awaitable<Reply> supervisor_status_endpoint(const ServerState& state, Request& request) {
  co_return co_await supervisor_endpoint(state, request, false);
}

awaitable<Reply> supervisor_start_endpoint(const ServerState& state, Request& request) {
  co_return co_await supervisor_endpoint(state, request, true);
}

awaitable<Reply> notify_endpoint(const ServerState& state, Request& request) {
  if (request.head.method() != verb::post) co_return method_not_allowed();
  Result<std::string> body = co_await read_body(request.body, k_notify_body_limit);
  if (!body.ok())
    co_return json_error(413, ErrorCode::too_large, "A notification is a title and a short text");
  Result<Notification> notification = parse_notification(*body);
  if (!notification.ok()) co_return json_error(400, ErrorCode::bad_request, notification.error());
  // Tested after the body, so a malformed request gets its 400 even when no notifier is installed.
  if (!state.notifier) co_return missing_capability(Capability::notifier);

  // Capturing the notifier's shared pointer and the moved texts lets the call run on the pool
  // without touching state or request.
  auto task = [notifier = state.notifier, shown = std::move(*notification)] {
    return notifier->show(shown.title, shown.body);
  };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("The notification failed");
  // Here an empty optional means success: the outer level said that the task finished, and this
  // one holds an error only if show reported one.
  const std::optional<NotifyError>& error = *outcome;
  if (!error) co_return json_reply({{"shown", true}});
  // Denied has its own code so that the page can tell a switched-off setting from other failures,
  // which share one code and leave their details in the log.
  if (error->kind == NotifyError::Kind::denied)
    co_return json_error(503, ErrorCode::notifications_denied,
                         "Notifications are turned off for Vantrel in the system settings");
  log_fmt("notification not shown: {}", error->message);
  co_return json_error(503, ErrorCode::notifications_unavailable,
                       "The notification could not be shown");
}

awaitable<Reply> log_endpoint(const ServerState&, Request& request) {
  if (request.head.method() != verb::post) co_return method_not_allowed();
  Result<std::string> body = co_await read_body(request.body, k_log_body_limit);
  if (!body.ok()) co_return json_error(413, ErrorCode::too_large, "A log line is one short line");
  Result<std::string> line = parse_log_line(*body);
  if (!line.ok()) co_return json_error(400, ErrorCode::bad_request, line.error());
  // parse_log_line has already turned line breaks into spaces and limited the length, so one
  // request adds one short line to the log.
  log_fmt("page: {}", *line);
  co_return json_reply({{"logged", true}});
}

awaitable<Reply> window_endpoint(const ServerState& state, Request& request) {
  if (request.head.method() != verb::post) co_return method_not_allowed();
  Result<std::string> body = co_await read_body(request.body, k_window_body_limit);
  if (!body.ok())
    co_return json_error(413, ErrorCode::too_large, "A window request is a kind, an id and a place");
  Result<OpenRequest> open = parse_open_request(*body);
  if (!open.ok()) co_return json_error(400, ErrorCode::bad_request, open.error());
  // parse_open_request checked only the types, so the id and the numbers are still as the page
  // sent them. Only the validated spec may go to the opener.
  Result<Spec> spec = validate_spec(*open, k_window_default_width, k_window_default_height);
  if (!spec.ok()) co_return json_error(400, ErrorCode::bad_request, spec.error());
  if (!state.window_opener) co_return missing_capability(Capability::window_opener);

  auto task = [opener = state.window_opener, spec = std::move(*spec)] { return opener->open(spec); };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  // Three levels follow: a task that threw gives 500, an opener that returned an error gives 503,
  // and a window that opened but was not remembered gives 507.
  if (!outcome) co_return internal("The window failed");
  if (!outcome->ok()) {
    log_fmt("window not opened: {}", outcome->error());
    co_return json_error(503, ErrorCode::windows_unavailable, "The window could not be opened");
  }
  // The window is there, so the page must not open another; it learns that
  // the window will not come back at the next start.
  if (const std::optional<std::string>& why = outcome->value().not_remembered) {
    log_fmt("window opened but not remembered: {}", *why);
    co_return json_error(507, ErrorCode::window_not_remembered,
                         "The window is open, but it could not be saved for the next start");
  }
  co_return json_reply({{"opened", true}});
}

awaitable<Reply> pick_folder_endpoint(const ServerState& state, Request& request) {
  if (request.head.method() != verb::post) co_return method_not_allowed();
  Result<std::string> body = co_await read_body(request.body, k_pick_folder_body_limit);
  if (!body.ok()) co_return json_error(413, ErrorCode::too_large, "A request names a dialog title");
  Result<std::string> title = parse_folder_request(*body);
  if (!title.ok()) co_return json_error(400, ErrorCode::bad_request, title.error());
  if (!state.dialogs) co_return missing_capability(Capability::folder_dialog);

  auto task = [dialogs = state.dialogs, title = std::move(*title)] {
    // The call returns the chosen path itself, so it occupies a pool thread until the dialog is
    // done.
    Result<std::optional<std::string>> picked = dialogs->pick_folder(title);
    // The page gets the path as JSON text; a name that is not UTF-8 cannot
    // travel as one without becoming another path.
    if (picked.ok() && *picked && !is_valid_utf8(**picked))
      return Result<std::optional<std::string>>(fail("the chosen folder's path is not UTF-8"));
    return picked;
  };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("The folder dialog failed");
  // A path that is not UTF-8 arrives here too, as the task turned it into an error, so building
  // the JSON below meets only valid text.
  if (!outcome->ok()) {
    log_fmt("folder dialog failed: {}", outcome->error());
    co_return json_error(500, ErrorCode::files_failed, "The folder dialog could not be shown");
  }
  // No folder picked is not an error: the page gets status 200 with {"path": null} and has to test
  // for null.
  const std::optional<std::string>& path = outcome->value();
  co_return json_reply({{"path", path ? Json(*path) : Json(nullptr)}});
}

awaitable<Reply> last_state_endpoint(const ServerState& state, Request& request) {
  const verb method = request.head.method();
  if (method != verb::get && method != verb::put && method != verb::delete_)
    co_return method_not_allowed();
  std::shared_ptr<DesktopHost> desktop = state.desktop;
  if (method == verb::get) co_return co_await last_state_get(std::move(desktop), request);
  if (method == verb::put) co_return co_await last_state_put(std::move(desktop), request);
  // Only DELETE is left at this point, because the test at the top turned other methods away; a
  // new method there needs its own branch above this line.
  co_return co_await last_state_delete(std::move(desktop), request);
}

awaitable<Reply> keep_running_endpoint(const ServerState& state, Request& request) {
  const verb method = request.head.method();
  if (method != verb::get && method != verb::put) co_return method_not_allowed();
  std::shared_ptr<DesktopHost> desktop = state.desktop;
  if (method == verb::put) co_return co_await keep_running_put(std::move(desktop), request);

  // Only GET gets this far. Its reply has the same shape as the one to a successful PUT, so the
  // page can read both alike.
  auto task = [desktop] { return host(desktop).keep_running(); };
  auto outcome = co_await outcome_of(request.blocking, std::move(task));
  if (!outcome) co_return internal("Failed");
  co_return json_reply({{"keepRunning", *outcome}});
}

}  // namespace vantrel::server
