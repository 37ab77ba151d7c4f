/*
 * Works out what the shell reports about the Supervisor and renders it as names, JSON and log
 * lines. supervisor_status takes the lock and calls compute_supervisor_status, which combines the
 * discovery file, the child handle and the last error into one state. That computation also
 * writes: it lets go of an ended child, records or clears last_error and marks an announced child,
 * so its caller must hold the lock.
 */
#include "supervisor/status.hpp"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "supervisor/discovery.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

constexpr size_t k_tail_lines = 12;
constexpr size_t k_tail_line_chars = 400;
// The tail is read from the last MiB of the log only: a long-running
// Supervisor's log can grow far beyond what twelve lines need.
constexpr off_t k_tail_window = 1024 * 1024;

// The end of the file, starting after a line break when the window cuts into
// the file; nothing when it cannot be read.
std::optional<std::string> read_log_end(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // For a log of 3 MiB reading starts at 2 MiB; one of up to 1 MiB is read from its first byte.
  off_t start = st.st_size > k_tail_window ? st.st_size - k_tail_window : 0;
  std::string out(static_cast<size_t>(st.st_size - start), '\0');
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd.get(), out.data() + got, out.size() - got,
                        start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // The file got shorter since the fstat; what was read so far is kept.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  if (start > 0) {
    // The window can begin inside a line, or even inside a UTF-8 character that would make
    // log_tail refuse the whole text, so everything up to the first line break goes. Without a
    // break nothing is left.
    auto nl = out.find('\n');
    out.erase(0, nl == std::string::npos ? out.size() : nl + 1);
  }
  return out;
}

bool is_blank(std::string_view line) { return trim_white_space(line).empty(); }

std::string could_not_find_text(const SupervisorControl& control) {
  return fmt::format(
      "The app could not find the Supervisor it ships with (or a Vantrel checkout). Reinstall "
      "Vantrel, set VANTREL_REPO_ROOT, or run `vantrel serve` with VANTREL_HOME={}",
      display_path(control.home()));
}

}  // namespace

std::string_view supervisor_state_name(SupervisorState state) {
  switch (state) {
    case SupervisorState::stopped: return "Stopped";
    case SupervisorState::starting: return "Starting";
    case SupervisorState::running: return "Running";
    case SupervisorState::failed: return "Failed";
    case SupervisorState::not_answering: return "Not answering";
  }
  return "Stopped";
}

nlohmann::ordered_json SupervisorStatus::to_json() const {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  std::string state_text(supervisor_state_name(state));
  // "Not answering" becomes "not_answering". The JSON value is derived from the display name, so a
  // new wording there changes it here as well, and the subtraction needs a name that begins with
  // an upper-case ASCII letter.
  state_text[0] = static_cast<char>(state_text[0] - 'A' + 'a');
  std::replace(state_text.begin(), state_text.end(), ' ', '_');
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["state"] = state_text;
  json["ownedByApp"] = owned_by_app;
  json["home"] = home;
  json["canStart"] = can_start;
  // An absent text is written as null, so the key is still there.
  json["error"] = optional_text(error);
  json["logFile"] = optional_text(log_file);
  json["logTail"] = log_tail;
  json["attached"] = attached;
  return json;
}

std::string display_path(const fs::path& path) { return lossy_utf8(path.native()); }

std::vector<std::string> non_blank_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A carriage return goes only as part of a CRLF ending; in a last line without a line break it
    // stays.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank(line)) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> log_tail(std::string_view log_bytes) {
  if (!is_valid_utf8(log_bytes)) return {};
  auto lines = non_blank_lines(log_bytes);
  size_t first = lines.size() > k_tail_lines ? lines.size() - k_tail_lines : 0;
  std::vector<std::string> tail;
  for (size_t i = first; i < lines.size(); ++i)
    tail.emplace_back(take_chars(lines[i], k_tail_line_chars));
  return tail;
}

SupervisorStatus compute_supervisor_status(const SupervisorControl& control, SupervisorChild& locked) {
  const auto connection = read_discovery(control.home());
  const bool connected = connection.has_value();
  bool child_running = false;
  if (locked.child) {
    auto ended = locked.child->try_wait();
    if (!ended) {
      // A failing question counts as still running: no second Supervisor is
      // started and the handle is kept.
      child_running = true;
    } else if (ended->has_value()) {
      ExitStatus status = **ended;
      locked.child.reset();
      // With a discovery file still present a Supervisor counts as there, so the child's exit is
      // not recorded as a failure.
      if (!connected)
        locked.last_error = fmt::format("The Supervisor exited ({}). See {}",
                                        exit_status_text(status), display_path(control.log_file()));
    } else {
      child_running = true;
    }
  }

  // Set here and not cleared in this function: once the files are gone, the flag is what tells a
  // child on its way out from one still coming up.
  if (child_running && connected &&
      discovery_pid(control.home()) == int64_t{locked.child->pid()})
    locked.child_announced = true;

  SupervisorStatus status;
  // The discovery file outranks the child handle: a child that still runs without one is only
  // starting.
  if (connected) {
    status.state = control.not_answering(connection->base_url) ? SupervisorState::not_answering
                                                              : SupervisorState::running;
    locked.last_error.reset();
  } else if (child_running) {
    status.state = SupervisorState::starting;
  } else {
    status.state = locked.last_error ? SupervisorState::failed : SupervisorState::stopped;
  }

  // Without a handle, a Supervisor still counts as ours when the pid in discovery equals the
  // recorded one, which start_supervisor writes after a spawn. Two missing pids do not count as a
  // match.
  bool owned = locked.child.has_value();
  if (!owned && connected) {
    auto running = discovery_pid(control.home());
    auto recorded = owned_supervisor(control.home());
    owned = running && recorded && *running == *recorded;
  }
  status.owned_by_app = connected && owned;
  status.attached = connected && !owned;

  // A Supervisor that runs without a child handle here gets no tail, and its log is not read.
  if (status.state == SupervisorState::starting || status.state == SupervisorState::failed ||
      locked.child) {
    if (auto log = read_log_end(control.log_file())) status.log_tail = log_tail(*log);
  }
  status.home = display_path(control.home());
  status.can_start = control.launch().has_value();
  if (locked.last_error) {
    status.error = locked.last_error;
  } else if (!connected && !control.launch()) {
    status.error = could_not_find_text(control);
  }
  if (locked.child) status.log_file = display_path(control.log_file());
  return status;
}

SupervisorStatus supervisor_status(SupervisorControl& control) {
  auto locked = control.lock();
  return compute_supervisor_status(control, *locked);
}

}  // namespace vantrel
