/*
 * Starts child processes with posix_spawn and follows them until they are reaped. spawn_process
 * prepares environment, program path, streams and signal state, and returns a ChildProcess that
 * holds the read ends of its pipes. run_captured builds on it: it watches pipes and child against
 * one deadline, kills the group if something is left, and reaps last. Once reaped, a ChildProcess
 * keeps the exit status and refuses to send signals, because the system may reuse the pid.
 */
#include "util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>

#include "util/files.hpp"

extern char** environ;

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// The child's environment: this process's, with the given variables set.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& set_env) {
  // Inherited entries whose name is in set_env are left out, since a child that finds two entries
  // of one name may use the old one. With PATH=/a inherited and PATH=/b set, only PATH=/b is
  // passed on.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    // Without an equals sign eq is npos, and the whole entry counts as the name.
    std::string_view name = entry.substr(0, eq);
    bool replaced = false;
    for (const auto& kv : set_env) replaced = replaced || kv.first == name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set_env) env.push_back(name + "=" + value);
  return env;
}

std::string_view env_value(const std::vector<std::string>& env, std::string_view name) {
  for (const auto& entry : env) {
    // The size test makes entry[name.size()] valid, and the equals sign there keeps PATH from
    // matching PATH_EXTRA=x. The result points into env, so env must outlive it.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=')
      return std::string_view(entry).substr(name.size() + 1);
  }
  return {};
}

// A bare program name is looked up the way a shell would, in the PATH the
// child will have; absolute PATH entries only.
fs::path resolve_program(const fs::path& program, const std::vector<std::string>& env) {
  // A name with a slash is already a path and is not searched for.
  if (program.native().find('/') != std::string::npos) return program;
  std::string_view path = env_value(env, "PATH");
  size_t start = 0;
  // For "/bin:/usr/bin", 13 characters long, start takes the values 0, 5 and 14, and 14 ends the
  // loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view entry = path.substr(start, end - start);
    // An empty entry would mean the current directory; it is skipped like relative ones, so the
    // folder this process runs in does not decide what gets started.
    if (!entry.empty() && entry.front() == '/') {
      fs::path candidate = fs::path(std::string(entry)) / program;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  // posix_spawn does not search PATH, so it takes the bare name as a relative path.
  return program;
}

// Owns the list of file actions. m_ok records whether init succeeded, because only then may the
// list be destroyed.
class SpawnActions {
 public:
  SpawnActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
  ~SpawnActions() {
    if (m_ok) ::posix_spawn_file_actions_destroy(&m_actions);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &m_actions; }
  bool ok() const { return m_ok; }

 private:
  posix_spawn_file_actions_t m_actions{};
  bool m_ok = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { m_ok = ::posix_spawnattr_init(&m_attr) == 0; }
  ~SpawnAttributes() {
    if (m_ok) ::posix_spawnattr_destroy(&m_attr);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &m_attr; }
  bool ok() const { return m_ok; }

 private:
  posix_spawnattr_t m_attr{};
  bool m_ok = false;
};

// Connects one output stream of the child; a pipe's read end goes to `reader`.
int plan_output(posix_spawn_file_actions_t* actions, const ChildOutput& out, int target,
                UniqueFd& reader, UniqueFd& writer) {
  switch (out.kind) {
    case ChildOutput::Kind::null_device:
      return ::posix_spawn_file_actions_addopen(actions, target, "/dev/null", O_WRONLY, 0);
    case ChildOutput::Kind::descriptor:
      return ::posix_spawn_file_actions_adddup2(actions, out.fd, target);
    case ChildOutput::Kind::pipe: {
      int fds[2];
      // O_CLOEXEC keeps both ends out of children that other threads start meanwhile. The copy
      // dup2 makes at target lacks the flag and survives into the program.
      if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
      reader = UniqueFd(fds[0]);
      writer = UniqueFd(fds[1]);
      return ::posix_spawn_file_actions_adddup2(actions, fds[1], target);
    }
  }
  return EINVAL;
}

// Appends what is readable now; false once the stream has ended.
bool drain_once(UniqueFd& fd, std::string& into, size_t max_output) {
  // The descriptor must be non-blocking: EAGAIN is the way out while the stream is open, and a
  // blocking read would hold up the caller's deadline.
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      // Output past the limit is still read but thrown away, so the child does not stall on a full
      // pipe. With max_output 10 and 8 bytes held, a 5-byte read adds 2.
      size_t room = max_output > into.size() ? max_output - into.size() : 0;
      into.append(buf, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // End of stream and a read error end alike: the closed descriptor tells run_captured that this
    // pipe is finished.
    fd.reset();
    return false;
  }
}

}  // namespace

std::string os_error_text(int err) { return fmt::format("{} (os error {})", errno_text(err), err); }

bool ExitStatus::exited() const { return WIFEXITED(m_raw); }
// Has meaning only when exited() is true, as signal() does only when signaled() is.
int ExitStatus::code() const { return WEXITSTATUS(m_raw); }
bool ExitStatus::signaled() const { return WIFSIGNALED(m_raw); }
int ExitStatus::signal() const { return WTERMSIG(m_raw); }
bool ExitStatus::core_dumped() const { return WIFSIGNALED(m_raw) && WCOREDUMP(m_raw); }

std::string exit_status_text(ExitStatus status) {
  if (status.exited()) return fmt::format("exit status: {}", status.code());
  if (status.signaled()) {
    std::string text = fmt::format("signal: {}", status.signal());
    // The abbreviation comes without its SIG prefix and is null for an unknown number. Signal 9
    // gives "signal: 9 (SIGKILL)".
    if (const char* abbrev = ::sigabbrev_np(status.signal())) text += fmt::format(" (SIG{})", abbrev);
    if (status.core_dumped()) text += " (core dumped)";
    return text;
  }
  return fmt::format("unrecognized wait status: {}", status.raw());
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Assigning an object to itself would otherwise close its descriptor.
  if (this != &other) {
    reset();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
  // waitpid hands out a status once, so the stored one answers later calls. An empty optional
  // means the child still runs.
  if (m_status) return std::optional<ExitStatus>(*m_status);
  int raw = 0;
  pid_t got;
  do {
    got = ::waitpid(m_pid, &raw, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(os_error_text(errno));
  if (got == 0) return std::optional<ExitStatus>();
  m_status = ExitStatus(raw);
  return std::optional<ExitStatus>(*m_status);
}

Result<ExitStatus> ChildProcess::wait() {
  if (m_status) return *m_status;
  int raw = 0;
  pid_t got;
  do {
    got = ::waitpid(m_pid, &raw, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(os_error_text(errno));
  m_status = ExitStatus(raw);
  return *m_status;
}

Result<bool> ChildProcess::has_ended() {
  if (m_status) return true;
  siginfo_t info{};
  int rc;
  do {
    // WNOWAIT leaves an ended child unreaped, so its pid stays taken and try_wait or wait must
    // still collect it.
    rc = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return fail(os_error_text(errno));
  // With WNOHANG and a child still running, si_pid is 0 and so differs from m_pid.
  return info.si_pid == m_pid;
}

Status ChildProcess::signal(int sig) {
  if (m_status) return fail("the process has already been reaped");
  if (::kill(m_pid, sig) != 0) return fail(os_error_text(errno));
  return {};
}

Status ChildProcess::signal_group(int sig) {
  if (m_status) return fail("the process has already been reaped");
  // A negative pid addresses the whole group. That works because spawn_process makes the child the
  // leader of its own group.
  if (::kill(-m_pid, sig) != 0) return fail(os_error_text(errno));
  return {};
}

Result<ChildProcess> spawn_process(const SpawnOptions& options) {
  // Built first because the program is looked up in the child's PATH, which set_env may change.
  std::vector<std::string> env = child_environment(options.set_env);
  fs::path program = resolve_program(options.program, env);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return fail(os_error_text(ENOMEM));

  // Owners from the start, so each early return closes the pipes. The writers close when this
  // function returns; while this process held one, its reader would never see the end of the
  // stream.
  UniqueFd out_reader, out_writer, err_reader, err_writer;
  // The child carries these actions out in the order they are added. Closing from 3 upwards has to
  // be last, as it removes the pipe ends that the dup2 actions copy from.
  int rc = ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = plan_output(actions.get(), options.out, 1, out_reader, out_writer);
  if (rc == 0) rc = plan_output(actions.get(), options.err, 2, err_reader, err_writer);
  if (rc == 0 && options.working_dir)
    rc = ::posix_spawn_file_actions_addchdir_np(actions.get(), options.working_dir->c_str());
  // Nothing but the three standard streams crosses into the child.
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  // These functions return the error number instead of setting errno, so rc goes into the text.
  if (rc != 0) return fail(os_error_text(rc));

  // The child starts with no blocked signals and default dispositions, whatever
  // this process has blocked for its signal thread or ignored (SIGPIPE).
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
  // reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // A new session brings a new process group with it, so either choice makes the child a group
  // leader, as signal_group needs.
  flags |= options.detach == Detach::session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
  rc = ::posix_spawnattr_setflags(attributes.get(), flags);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(attributes.get(), &none);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(attributes.get(), &all);
  if (rc == 0) rc = ::posix_spawnattr_setpgroup(attributes.get(), 0);
  if (rc != 0) return fail(os_error_text(rc));

  std::vector<char*> argv;
  // argv[0] stays the name the caller gave, while the resolved path is what runs. The strings are
  // copied because argv needs writable pointers, and they must live until posix_spawn returns.
  std::string argv0 = options.program.native();
  argv.push_back(argv0.data());
  std::vector<std::string> args = options.args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                     envp.data());
  if (rc != 0) return fail(os_error_text(rc));
  ChildProcess child(pid);
  child.m_stdout = std::move(out_reader);
  child.m_stderr = std::move(err_reader);
  return child;
}

Result<CapturedRun> run_captured(SpawnOptions options, std::chrono::milliseconds timeout,
                                 size_t max_output) {
  // Taken before the spawn, so starting the child counts towards the timeout.
  const auto deadline = Clock::now() + timeout;
  auto spawned = spawn_process(options);
  if (!spawned) return std::move(spawned).take_error();
  ChildProcess& child = *spawned;
  CapturedRun run;
  UniqueFd* pipes[2] = {&child.stdout_pipe(), &child.stderr_pipe()};
  std::string* sinks[2] = {&run.out, &run.err};
  for (UniqueFd* p : pipes)
    if (*p) ::fcntl(p->get(), F_SETFL, ::fcntl(p->get(), F_GETFL) | O_NONBLOCK);

  bool ended = false;
  for (;;) {
    // The child stays unreaped until the end, so its group id cannot be reused
    // before the group is killed.
    if (!ended) {
      auto done = child.has_ended();
      ended = done.ok() && *done;  // a failing question counts as still running
    }
    bool open = *pipes[0] || *pipes[1];
    // Both are needed: a child can close its outputs and run on, or end while a descendant still
    // holds a pipe open.
    if (ended && !open) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2];
    nfds_t n = 0;
    for (UniqueFd* p : pipes)
      if (*p) fds[n++] = pollfd{p->get(), POLLIN, 0};
    // Capped at 50 ms because poll does not notice the child ending. With 3000 ms left it waits
    // 50, with 20 left it waits 20.
    int wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50));
    if (n > 0) {
      ::poll(fds, n, wait_ms);
    } else {
      ::usleep(static_cast<useconds_t>(wait_ms) * 1000);
    }
    // The result of poll is not needed, since draining a silent pipe returns at once.
    for (size_t i = 0; i < 2; ++i)
      if (*pipes[i]) drain_once(*pipes[i], *sinks[i], max_output);
  }
  // Either the deadline passed or a descendant still holds a pipe. This must come before wait(),
  // after which signal_group refuses.
  if (!ended || *pipes[0] || *pipes[1]) (void)child.signal_group(SIGKILL);
  auto status = child.wait();
  // Set only when the child was seen to end before the kill. After a timeout the output gathered
  // so far is still returned.
  if (ended && status) run.status = *status;
  return run;
}

bool is_executable_file(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // One execute bit of the three is enough, so true does not prove that this user may run the
  // file.
  return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

}  // namespace vantrel
