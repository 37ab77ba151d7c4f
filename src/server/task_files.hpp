#pragma once

// Saving or opening a file the Supervisor keeps for a task (a task's zip,
// an artifact's content): the page cannot, because the fetch needs the
// Supervisor's token and only the shell can show a dialog or start another
// application.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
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

// Where the open endpoint makes its folders: TMPDIR when set, else /tmp.
std::filesystem::path open_folder_base();

// An opened file may still be shown or edited by the application it went to,
// even after the run that made it has ended.
inline constexpr std::chrono::hours k_open_folder_min_age{24};

// Removes the folders under base that the open endpoint of earlier runs
// left: named "vantrel-open-" and 16 lowercase hex digits, a real directory
// owned by this user, neither it nor anything in it changed within
// k_open_folder_min_age before now, and no process of this user holding a
// file in it open or working in it. Anything else is left alone. Failures
// are ignored. Returns how many were removed.
size_t remove_stale_open_folders(const std::filesystem::path& base,
                                 std::filesystem::file_time_type now);

// A type the desktop would run rather than open, by its name (trailing dots,
// blanks and format characters dropped) or by its content.
bool runs_as_program(std::string_view file_name, std::string_view content);

}  // namespace vantrel::server
