/*
 * Connects the updater to the running shell. start_shell_updater first builds a feed backend from
 * what the build trusts; if that fails it returns a disabled control, otherwise it starts the
 * updater on the runtime's executors. A restart takes two steps that share one mutex-guarded path:
 * request_restart_into stores the program and asks the application to exit, and
 * run_pending_restart later takes the path and execs it.
 */
#include "app/updater_wiring.hpp"

#include <boost/beast/http/verb.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "supervisor/control.hpp"
#include "supervisor/discovery.hpp"
#include "supervisor/request.hpp"
#include "supervisor/status.hpp"
#include "supervisor/stop.hpp"
#include "updater/feed_backend.hpp"
#include "updater/feed_restart.hpp"
#include "updater/self_update.hpp"
#include "updater/updater_setup.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

// Guards g_restart_program, which any thread may set and the main thread takes during exit.
std::mutex g_restart_mutex;
std::optional<std::filesystem::path> g_restart_program;

}  // namespace

bool ShellSupervisorAccess::owned_by_app() { return supervisor_status(*m_control).owned_by_app; }

void ShellSupervisorAccess::stop_supervisor() { vantrel::stop_supervisor(*m_control); }

boost::asio::awaitable<SupervisorAnswer> ShellSupervisorAccess::request(std::string method,
                                                                        std::string path) {
  // Discovery is read again for each request, so no connection details are held between calls.
  auto connection = read_discovery(m_control->home());
  if (!connection) co_return NoSupervisor{};
  auto verb = boost::beast::http::string_to_verb(method);
  // Verb matching is case-sensitive: "GET" is accepted, while "get" gives NoReply without anything
  // being sent.
  if (verb == boost::beast::http::verb::unknown) co_return NoReply{};
  auto reply = co_await supervisor_request(std::move(*connection), verb, std::move(path));
  if (!reply) co_return NoReply{};
  co_return SupervisorHttpReply{reply->status, std::move(reply->body)};
}

std::shared_ptr<UpdaterControl> start_shell_updater(ShellUpdaterInputs in, UpdaterCell& cell) {
  FeedBackendOptions options;
  // Copied, not moved, because both the disabled control and the services below still need the
  // version.
  options.running_version = in.version;
  options.trusted_key = std::move(in.trust.key);
  options.require_signed_version = in.trust.require_signed_version;
  options.appimage = std::move(in.appimage);
  options.https.test_ca_file = std::move(in.trust.test_ca_file);
  options.restart = request_restart_into;
  auto backend = FeedBackend::create(std::move(options));
  if (!backend) {
    std::string reason = fmt::format("the build's update key cannot be used: {}", backend.error());
    log_fmt("updates: off: {}", reason);
    return std::make_shared<DisabledUpdateControl>(in.version, std::move(reason), in.home);
  }

  platform::Runtime& runtime = platform::Runtime::get();
  UpdaterServices services;
  services.running_version = in.version;
  services.backend = std::move(*backend);
  services.supervisor = std::make_shared<ShellSupervisorAccess>(in.control);
  services.runtime = runtime.io().get_executor();
  services.blocking = runtime.blocking_pool().get_executor();
  return start_updater(std::move(services), std::move(in.home), std::move(in.endpoints),
                       std::move(in.updated_from), cell);
}

std::optional<std::filesystem::path> appimage_from_environment() {
  const char* value = std::getenv("APPIMAGE");
  // An empty value counts as unset; otherwise callers would get an engaged optional holding an
  // empty path.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::string> self_update_refusal_here(std::string_view package) {
  std::error_code ec;
  std::optional<std::filesystem::path> executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On failure read_symlink returns an empty path, which would still fill the optional, so it is
  // cleared to mean "unknown".
  if (ec) executable.reset();
  return self_update_refusal(read_program_file(appimage_from_environment(), executable, package), package);
}

// A second request before exit replaces the first program. The lock ends before exit is called, so
// the mutex is never held while the exit sequence runs.
void request_restart_into(const std::filesystem::path& program) {
  {
    std::lock_guard lock(g_restart_mutex);
    g_restart_program = program;
  }
  // The exit sequence stops the heartbeat, removes its file and stops a
  // Supervisor this app started before the program takes over.
  platform::App::get().exit(0);
}

void run_pending_restart() {
  std::optional<std::filesystem::path> program;
  {
    std::lock_guard lock(g_restart_mutex);
    program = std::move(g_restart_program);
    // A moved-from optional stays engaged, so without this reset a second call would see a restart
    // still pending.
    g_restart_program.reset();
  }
  if (!program) return;
  auto args = current_arguments();
  if (!args) {
    log_fmt("updates: cannot restart: {}", args.error());
    return;
  }
  // exec discards this process's memory, including unwritten stdio buffers, so they are flushed
  // first.
  std::fflush(stdout);
  std::fflush(stderr);
  auto started = exec_program(*program, *args);
  // Reached only when exec failed, since a successful one never returns here.
  log_fmt("updates: cannot restart: {}", started.error());
}

}  // namespace vantrel
