#pragma once

// Starting a Supervisor from the launch plan: the login shell's search path
// merged into the shell's own, Node found and its version checked, a fresh
// log file, and Node spawned in a process group of its own with the home
// directory, that path and a compile cache.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "supervisor/control.hpp"
#include "supervisor/status.hpp"
#include "util/result.hpp"

namespace vantrel {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds k_login_shell_timeout{5};
inline constexpr std::chrono::seconds k_node_version_timeout{10};

// $SHELL when it is set and valid UTF-8, else "/bin/zsh".
std::string login_shell_program();

// The search path the user's login shell sets up: runs `<shell> -ilc` with a
// command that prints $PATH between two markers, in a session of its own,
// and kills its whole group at the deadline. Nothing when the shell cannot
// start, does not end in time or prints no markers. Blocks up to the timeout.
std::optional<std::string> login_shell_path(const std::string& shell,
                                            std::chrono::milliseconds timeout = k_login_shell_timeout);

// The text between the first marker and the next one.
std::optional<std::string> text_between_markers(std::string_view output);

// The own entries first, then the login shell's, without empty entries and
// without entries equal as paths to one already taken.
std::string merge_search_path(std::optional<std::string_view> own,
                              std::optional<std::string_view> login);

// VANTREL_NODE when set (used as it is), else the first "node" with an execute
// bit in an absolute entry of the search path.
Result<fs::path> find_node(const std::optional<std::string>& vantrel_node,
                           std::string_view search_path);

// Whether `node --version` output (trimmed) is Node 22.12 or newer.
bool node_version_acceptable(std::string_view version);

// Runs `node --version` with a deadline; the error is the start's failure text.
Status check_node_version(const fs::path& node,
                          std::chrono::milliseconds timeout = k_node_version_timeout);

// Starts a Supervisor unless one is starting or running or there is no plan,
// holding "supervisor lock" throughout (up to the login shell's and the
// version check's deadlines), and gives the status after the attempt. A failed
// start shows as state failed with its text in error. Blocking; any thread
// but an Asio worker.
SupervisorStatus start_supervisor(SupervisorControl& control);

// Body of the plain thread that the setup hook starts: starts a Supervisor
// when none runs and the plan allows it, and logs what it found or did.
void ensure_supervisor(const std::shared_ptr<SupervisorControl>& control);

}  // namespace vantrel
