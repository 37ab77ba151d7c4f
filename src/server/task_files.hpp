#pragma once

// Saving or opening a file the Supervisor keeps for a task (a task's zip,
// an artifact's content): the page cannot, because the fetch needs the
// Supervisor's token and only the shell can show a dialog or start another
// application.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "server/reply.hpp"
#include "server/request.hpp"
#include "server/server_state.hpp"

namespace vantrel::server {

inline constexpr size_t k_task_file_request_limit = 4096;
inline constexpr size_t k_task_file_limit = 629'145'600;  // 600 MiB, held whole

enum class TaskFileAction { save, open };

// The whole reply of POST "/__vantrel/shell/save" (save) and
// "/__vantrel/shell/open" (open), after the guard and the session check.
// Runs in the connection's task; dialogs, the opener and file writes run on
// request.blocking and are awaited.
boost::asio::awaitable<Reply> save_or_open_task_file(const ServerState& state, Request& request,
                                                     TaskFileAction action);

// Not empty; ASCII letters, digits, "%", "-" and "_" only.
bool is_safe_id(std::string_view text);

// "/api/v1/tasks/{id}/files.zip", "/api/v1/artifacts/{id}/content" or
// "/api/v1/chats/{id}/file", with any query after it.
bool is_task_file_path(std::string_view path);

// The last piece of a name, safe as a file name: never empty, at most 200
// characters, no slash or backslash. `name` is UTF-8.
std::string sanitize_file_name(std::string_view name);

// A type the desktop would run rather than open, by its name (trailing dots,
// blanks and format characters dropped) or by its content.
bool runs_as_program(std::string_view file_name, std::string_view content);

}  // namespace vantrel::server
