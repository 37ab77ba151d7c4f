/*
 * Starts a Supervisor and prepares what it needs. start_supervisor first lets clear_the_way deal
 * with an old child, then takes the lock, checks the status again, builds the search path and
 * calls launch, which picks the program, checks Node, opens the log and spawns. Failures travel
 * back as text through Result and end up in last_error, from where compute_supervisor_status
 * reports them. The child handle, last_error and child_announced are shared state, used here only
 * while the lock is held.
 */
#include "supervisor/start.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fmt/format.h>
#include <vector>

#include "supervisor/discovery.hpp"
#include "supervisor/stop.hpp"
#include "util/log.hpp"
#include "util/process.hpp"
#include "util/utf8.hpp"

namespace vantrel {
namespace {

constexpr std::string_view k_path_marker = "__VANTREL_PATH__";
constexpr unsigned k_min_node_major = 22;
constexpr unsigned k_min_node_minor = 12;
// A login shell may greet at length; the path comes between the markers.
constexpr size_t k_max_login_output = 256 * 1024;

// Gives at least one piece and keeps empty ones: a::b gives a, an empty piece and b. The pieces
// are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(sep, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// Path components as compared for equality: repeated and trailing slashes and
// inner "." make no difference; a leading "/" or "." does.
std::vector<std::string_view> path_components(std::string_view path) {
  // /usr//bin/ and /usr/./bin both give /, usr and bin, while ./bin keeps its leading dot. Nothing
  // is looked up on disk, so .. stays and links are not followed.
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) parts.push_back("/");
  for (auto piece : split(path, '/')) {
    if (piece.empty()) continue;
    if (piece == "." && !parts.empty()) continue;
    parts.push_back(piece);
  }
  return parts;
}

// The whole text must be a number: 12 and +12 pass, while 12-rc, an empty text and a value beyond
// 32 bits give nothing.
std::optional<uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Creates the directory and its missing parents, each new one 0700.
Status make_private_dirs(const fs::path& dir) {
  struct stat st {};
  if (dir.empty() || ::stat(dir.c_str(), &st) == 0) {
    // A bare file name has an empty parent path, which counts as present: there is nothing to
    // create.
    if (dir.empty() || S_ISDIR(st.st_mode)) return {};
    return fail(os_error_text(EEXIST));
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = make_private_dirs(dir.parent_path()); !parent) return parent;
  }
  // EEXIST here means that the directory appeared between the stat and the mkdir, which serves as
  // well.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));
  return {};
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

struct Program {
  fs::path node;
  fs::path script;
  std::optional<fs::path> working_dir;
};

// A checkout brings no Node, so one is looked for through VANTREL_NODE and the search path; a
// bundle names its own and uses neither.
Result<Program> choose_program(const SupervisorControl& control, const LaunchPlan& plan,
                               std::string_view search_path) {
  if (const auto* checkout = std::get_if<Checkout>(&plan)) {
    auto node = find_node(env_text("VANTREL_NODE"), search_path);
    if (!node) return std::move(node).take_error();
    // An empty root is the working directory itself.
    std::optional<fs::path> cwd;
    if (!checkout->root.empty()) cwd = checkout->root;
    return Program{std::move(*node), checkout->root / "apps/cli/bin/vantrel.js", cwd};
  }
  const auto& bundled = std::get<Bundled>(plan);
  return Program{bundled.node, bundled.script, control.home()};
}

// Steps from choosing Node to the spawn; the error is the text for last_error.
Result<ChildProcess> launch(const SupervisorControl& control, const LaunchPlan& plan,
                            const std::string& search_path) {
  auto program = choose_program(control, plan, search_path);
  if (!program) return std::move(program).take_error();
  // Checked before the log is opened, because O_TRUNC empties it: a Node that is too old leaves
  // the previous run's log readable.
  if (auto version = check_node_version(program->node); !version)
    return std::move(version).take_error();

  const fs::path log_dir = control.log_file().parent_path();
  if (auto made = make_private_dirs(log_dir); !made)
    return fail(fmt::format("Cannot create {}: {}", display_path(log_dir), made.error()));
  const fs::path compile_cache = control.home() / "cache" / "node-compile";
  // Made here only so that it is private; Node creates it when this fails.
  (void)make_private_dirs(compile_cache.parent_path());

  UniqueFd out(::open(control.log_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out)
    return fail(fmt::format("Cannot write {}: {}", display_path(control.log_file()),
                            os_error_text(errno)));
  ::fchmod(out.get(), 0600);  // a log left by an older version may be wider
  // A duplicate shares the file offset with the original, so stdout and stderr add to the log one
  // after the other instead of overwriting each other.
  UniqueFd err(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
  if (!err) return fail(os_error_text(errno));

  SpawnOptions options;
  options.program = program->node;
  options.args = {program->script.native(), "serve"};
  options.working_dir = program->working_dir;
  // The home given here is the one compute_supervisor_status reads the discovery files from, and
  // PATH is the same merged path in which Node was looked for.
  options.set_env = {{"VANTREL_HOME", control.home().native()},
                     {"PATH", search_path},
                     {"NODE_COMPILE_CACHE", compile_cache.native()}};
  options.out = ChildOutput::to(out.get());
  options.err = ChildOutput::to(err.get());
  options.detach = Detach::process_group;
  auto child = spawn_process(options);
  if (!child)
    return fail(fmt::format("Cannot run {}: {}", display_path(program->node), child.error()));
  return child;
}

}  // namespace

std::string login_shell_program() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && is_valid_utf8(shell)) return shell;
  return "/bin/zsh";
}

// Anything before the first marker, such as a greeting, is ignored. Two markers side by side give
// an empty string, which is not the same as nothing.
std::optional<std::string> text_between_markers(std::string_view output) {
  auto first = output.find(k_path_marker);
  if (first == std::string_view::npos) return std::nullopt;
  auto start = first + k_path_marker.size();
  auto second = output.find(k_path_marker, start);
  if (second == std::string_view::npos) return std::nullopt;
  return std::string(output.substr(start, second - start));
}

std::optional<std::string> login_shell_path(const std::string& shell,
                                            std::chrono::milliseconds timeout) {
  SpawnOptions options;
  options.program = shell;
  // With -i and -l the shell reads its interactive and its login start-up files, either of which
  // may extend PATH. The inner quotes keep a path with spaces in one piece.
  options.args = {"-ilc", fmt::format("printf '{0}%s{0}' \"$PATH\"", k_path_marker)};
  options.out = ChildOutput::pipe();
  options.err = ChildOutput::null_device();
  // A session of its own: an interactive shell cannot reach our terminal, and
  // whatever it leaves running dies with its group at the deadline.
  options.detach = Detach::session;
  auto run = run_captured(std::move(options), timeout, k_max_login_output);
  if (!run || !run->status) return std::nullopt;
  return text_between_markers(lossy_utf8(run->out));
}

// Own /usr/bin:/bin and login /bin/:/opt/bin merge into /usr/bin:/bin:/opt/bin, because /bin/ has
// the same components as /bin. The first spelling is kept, and the own entries stay in their
// order.
std::string merge_search_path(std::optional<std::string_view> own,
                              std::optional<std::string_view> login) {
  std::vector<std::string_view> taken;
  std::vector<std::vector<std::string_view>> seen;
  for (auto source : {own, login}) {
    if (!source) continue;
    for (auto entry : split(*source, ':')) {
      if (entry.empty()) continue;
      auto parts = path_components(entry);
      bool repeated = false;
      for (const auto& s : seen) repeated = repeated || s == parts;
      if (repeated) continue;
      seen.push_back(std::move(parts));
      taken.push_back(entry);
    }
  }
  std::string merged;
  for (size_t i = 0; i < taken.size(); ++i) {
    if (i > 0) merged += ':';
    merged += taken[i];
  }
  return merged;
}

Result<fs::path> find_node(const std::optional<std::string>& vantrel_node,
                           std::string_view search_path) {
  // Taken without a test here; launch runs check_node_version on it, and a wrong path shows up
  // there.
  if (vantrel_node) return fs::path(*vantrel_node);
  for (auto entry : split(search_path, ':')) {
    // Relative entries would depend on the working directory of the moment.
    if (!entry.starts_with('/')) continue;
    fs::path candidate = fs::path(std::string(entry)) / "node";
    if (is_executable_file(candidate)) return candidate;
  }
  return fail("Node.js was not found. Install Node 22.12 or newer, or set VANTREL_NODE.");
}

// v22.12.0 and v23.0.0 pass, v22.11.9 does not. The patch number is not read, and a text without
// the leading v or without a minor number is refused.
bool node_version_acceptable(std::string_view version) {
  if (!version.starts_with('v')) return false;
  auto pieces = split(version.substr(1), '.');
  if (pieces.size() < 2) return false;
  auto major = parse_u32(pieces[0]);
  auto minor = parse_u32(pieces[1]);
  if (!major || !minor) return false;
  return *major > k_min_node_major || (*major == k_min_node_major && *minor >= k_min_node_minor);
}

Status check_node_version(const fs::path& node, std::chrono::milliseconds timeout) {
  SpawnOptions options;
  options.program = node;
  options.args = {"--version"};
  options.out = ChildOutput::pipe();
  options.err = ChildOutput::pipe();
  auto run = run_captured(std::move(options), timeout);
  if (!run) return fail(fmt::format("Cannot run {}: {}", display_path(node), run.error()));
  if (!run->status) return fail(fmt::format("Cannot run {}: timed out", display_path(node)));
  std::string output = lossy_utf8(run->out);
  // version is a view into output, which has to stay alive until the message below is built.
  std::string_view version = trim_white_space(output);
  if (!node_version_acceptable(version))
    return fail(fmt::format("{} is Node {}; the Supervisor needs {}.{} or newer.",
                            display_path(node), version, k_min_node_major, k_min_node_minor));
  return {};
}

namespace {

// A Supervisor of ours that stopped answering, or one on its way out (asked
// to end from outside: its discovery files are gone but it still runs),
// would turn this start into nothing. The first is stopped, the second
// waited for, each within the stop's deadline, and then the start goes on.
// The stop takes the lock itself.
void clear_the_way(SupervisorControl& control) {
  // The answers are kept outside the block because the lock ends with it, before stop_supervisor
  // needs to take it.
  bool hung = false;
  bool exiting = false;
  {
    auto locked = control.lock();
    SupervisorStatus now = compute_supervisor_status(control, *locked);
    hung = now.state == SupervisorState::not_answering && now.owned_by_app;
    // A fresh child without discovery files is also starting; child_announced tells the two apart,
    // as it is set once the files have named the child.
    exiting = now.state == SupervisorState::starting && locked->child && locked->child_announced;
  }
  if (hung) {
    log_line("the Supervisor this app started does not answer: restarting it");
    stop_supervisor(control);
  } else if (exiting) {
    log_line("the Supervisor this app started is exiting: starting again once it has");
    wait_for_exiting_child(control);
  }
}

}  // namespace

SupervisorStatus start_supervisor(SupervisorControl& control) {
  if (control.launch()) clear_the_way(control);
  auto locked = control.lock();
  // The lock was free after clear_the_way looked, so the state is worked out again: another thread
  // may have started one meanwhile.
  SupervisorStatus before = compute_supervisor_status(control, *locked);
  if (before.state == SupervisorState::starting || before.state == SupervisorState::running ||
      before.state == SupervisorState::not_answering || !control.launch() || locked->closed)
    return before;
  const LaunchPlan plan = *control.launch();
  // An old failure must not show as the result of this attempt.
  locked->last_error.reset();
  (void)stop_unlisted_earlier_supervisor(control);

  auto own_path = env_text("PATH");
  auto login_path = login_shell_path(login_shell_program());
  std::string search_path = merge_search_path(own_path, login_path);

  auto child = launch(control, plan, search_path);
  if (!child) {
    locked->last_error = child.error();
  } else {
    log_fmt("started the Supervisor (pid {}) for {}", child->pid(), display_path(control.home()));
    (void)write_owned_pid(control.home(), child->pid());
    locked->child = std::move(*child);
    // A new child has not been seen in the discovery files yet; a flag left over from the last one
    // would make clear_the_way take it for exiting.
    locked->child_announced = false;
  }
  // Right after a spawn this is normally starting, as running needs the discovery file; a failed
  // launch gives failed with last_error as its text.
  return compute_supervisor_status(control, *locked);
}

void ensure_supervisor(const std::shared_ptr<SupervisorControl>& control) {
  // The lock is free again after this call, so the answer can be out of date by the time
  // start_supervisor runs; that one checks again under the lock before it spawns.
  SupervisorStatus status = supervisor_status(*control);
  if (status.state == SupervisorState::starting) {
    log_line("a Supervisor is starting: waiting for it");
  } else if (status.state == SupervisorState::running ||
             status.state == SupervisorState::not_answering) {
    log_line("a Supervisor already runs: using it");
  } else if (status.can_start) {
    SupervisorStatus started = start_supervisor(*control);
    log_fmt("started a Supervisor ({})", supervisor_state_name(started.state));
  } else {
    log_line("no Supervisor runs and this app cannot start one");
  }
}

}  // namespace vantrel
