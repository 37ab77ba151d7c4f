#pragma once

// Child processes: spawning with an environment and redirected output, in a
// process group (or session) of their own, and bounded waits. Every
// descriptor above 2 is closed in the child, because Asio sockets and other
// libraries' descriptors are not all close-on-exec. A child is only ever
// waited for by its own pid: nothing here reaps other children or changes
// SIGCHLD.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace vantrel {

namespace fs = std::filesystem;

// "No such file or directory (os error 2)": how system errors reach people.
std::string os_error_text(int err);

// How a child ended, from its wait status word.
class ExitStatus {
 public:
  explicit ExitStatus(int raw) : m_raw(raw) {}
  bool exited() const;
  int code() const;  // when exited()
  bool signaled() const;
  int signal() const;  // when signaled()
  bool core_dumped() const;
  int raw() const { return m_raw; }

 private:
  int m_raw;
};

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string exit_status_text(ExitStatus status);

// An owned descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  void reset();

 private:
  int m_fd = -1;
};

// Where a child's standard output or error goes.
struct ChildOutput {
  enum class Kind { null_device, pipe, descriptor };
  Kind kind = Kind::null_device;
  int fd = -1;  // for Kind::descriptor; the caller keeps it open until spawn returns

  static ChildOutput null_device() { return {}; }
  static ChildOutput pipe() { return {Kind::pipe, -1}; }
  static ChildOutput to(int fd) { return {Kind::descriptor, fd}; }
};

enum class Detach {
  process_group,  // its own process group, so the group can be killed as one
  session,        // its own session and group, with no controlling terminal
};

struct SpawnOptions {
  fs::path program;                 // a name without "/" is looked up in the child's PATH
  std::vector<std::string> args;    // after argv[0]
  std::optional<fs::path> working_dir;
  // Set in (or added to) a copy of this process's environment.
  std::vector<std::pair<std::string, std::string>> set_env;
  ChildOutput out;
  ChildOutput err;
  Detach detach = Detach::process_group;
};

// A child that this process started. Dropping it releases the handle without
// signalling or waiting. Not thread-safe: one owner at a time.
class ChildProcess {
 public:
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;
  ~ChildProcess() = default;

  pid_t pid() const { return m_pid; }

  // Without blocking: the exit status once it has ended (reaping it), or
  // nothing while it runs. An error when the question itself fails.
  Result<std::optional<ExitStatus>> try_wait();
  // Blocks until it has ended.
  Result<ExitStatus> wait();
  // Whether it has ended, without reaping it: the pid and its process group id
  // stay reserved, so signalling the group afterwards is still safe.
  Result<bool> has_ended();

  // Signals the process alone, or its whole process group (the group id is its
  // pid). Refused once the child has been reaped, since its pid may be reused.
  Status signal(int sig);
  Status signal_group(int sig);

  // The read ends of piped output, when asked for.
  UniqueFd& stdout_pipe() { return m_stdout; }
  UniqueFd& stderr_pipe() { return m_stderr; }

 private:
  friend Result<ChildProcess> spawn_process(const SpawnOptions& options);
  explicit ChildProcess(pid_t pid) : m_pid(pid) {}

  pid_t m_pid;
  std::optional<ExitStatus> m_status;
  UniqueFd m_stdout;
  UniqueFd m_stderr;
};

// Standard input is always the null device. The error text is the system's
// reason, "{} (os error {})".
Result<ChildProcess> spawn_process(const SpawnOptions& options);

// Output captured from a child that was given a deadline.
struct CapturedRun {
  std::optional<ExitStatus> status;  // nothing when it was killed at the deadline
  std::string out;
  std::string err;
};

// Runs the child to its end while draining its piped output (at most
// max_output bytes of each stream are kept; the rest is read and dropped).
// At the deadline the child's whole process group is killed, also when the
// child itself has ended but something it left behind still holds a pipe
// open; status then tells whether the child had ended in time. Blocks the
// calling thread; the failure is the spawn's.
Result<CapturedRun> run_captured(SpawnOptions options, std::chrono::milliseconds timeout,
                                 size_t max_output = 64 * 1024);

// A regular file (symbolic links followed) with at least one execute bit.
bool is_executable_file(const fs::path& path);

}  // namespace vantrel
