#pragma once

// The Supervisor's state as the shell reports it, derived afresh from the
// discovery files, the child handle and the last error at every request.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "supervisor/control.hpp"

namespace vantrel {

// not_answering: connected, but its latest health probe went unanswered (a
// stopped or wedged process still holds its port and files).
enum class SupervisorState { stopped, starting, running, failed, not_answering };

// "Stopped", "Starting", "Running", "Failed", "Not answering": the names in log lines.
std::string_view supervisor_state_name(SupervisorState state);

struct SupervisorStatus {
  SupervisorState state = SupervisorState::stopped;
  bool owned_by_app = false;  // connected, and started by this shell (this run or an earlier one)
  std::string home;           // display text
  bool can_start = false;     // a launch plan exists
  std::optional<std::string> error;
  std::optional<std::string> log_file;  // while a child is held
  std::vector<std::string> log_tail;
  bool attached = false;  // connected, and started by somebody else

  // {"state":"running","ownedByApp":...,"home":...,"canStart":...,"error":...,
  //  "logFile":...,"logTail":[...],"attached":...} in exactly this key order.
  nlohmann::ordered_json to_json() const;
};

// Display text of a path: bytes that are not UTF-8 become U+FFFD.
std::string display_path(const fs::path& path);

// The lines of the text that are not blank, each kept as it stands ("\r\n"
// and "\n" both end a line).
std::vector<std::string> non_blank_lines(std::string_view text);

// The last 12 non-blank lines of a log, each cut to 400 characters; empty for
// bytes that are not UTF-8.
std::vector<std::string> log_tail(std::string_view log_bytes);

// Takes "supervisor lock" for the computation. Any thread; blocks while a
// start holds the lock. Never fails.
SupervisorStatus supervisor_status(SupervisorControl& control);

// The computation itself, for callers that hold the lock. May record the
// child's early exit in last_error and drop a child that has ended.
SupervisorStatus compute_supervisor_status(const SupervisorControl& control, SupervisorChild& locked);

}  // namespace vantrel
