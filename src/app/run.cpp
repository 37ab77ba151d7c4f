#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include "app/event_loop.hpp"
#include "app/startup.hpp"
#include "app/updater_wiring.hpp"
#include "context/application_context.hpp"
#include "supervisor/control.hpp"
#include "supervisor/launch_plan.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {

// The context is built on a thread of its own with an 8 MiB stack.
std::optional<ApplicationContext> build_context_on_big_stack() {
  struct Job {
    std::optional<ApplicationContext> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    try {
      j->result = build_application_context(embedded_asset_table());
    } catch (...) {
      j->result.reset();
    }
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &job) != 0) {
    pthread_attr_destroy(&attr);
    log_line("unable to create thread with 8MiB stack");
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

// The application's resource directory, when the executable can be found.
std::optional<fs::path> application_resource_dir(const ApplicationContext& context) {
  auto executable = current_executable();
  if (!executable) return std::nullopt;
  return resource_dir(*executable, context.package.name, std::getenv("APPDIR"));
}

}  // namespace

int run() {
  fs::path home = home_dir();
  auto context = build_context_on_big_stack();
  if (!context) {
    log_line("creating the application context failed");
    return 101;
  }
  log_fmt("Vantrel {} ({})", context->package.version.text(), build_info().commit);

  ShellStart app;
  auto plan = choose_launch_plan(application_resource_dir(*context));
  app.control = SupervisorControl::create(home, std::move(plan));
  app.home = app.control->home();
  // The window registry of the detached windows is created here too, with the
  // shell core.
  app.updater_config = updater_config_endpoints(context->configuration.plugins);
  // A build with a feed still updates only a copy that can replace its own
  // file: any other would download a package only to fail installing it.
  if (app.updater_config.enabled()) {
    if (auto reason = self_update_refusal_here(context->package.package_name)) {
      log_fmt("updates: off: {}", *reason);
      app.updater_config.value = std::move(*reason);
    }
  }
  app.version = context->package.version.text();
  app.updater_cell = std::make_shared<UpdaterCell>();

  // The single-instance check always runs, before the restart marker is
  // touched: only the launch that goes on to run may consume the marker, so a
  // second launch soon after an update cannot start a second shell.
  if (another_instance_runs(app.home)) {
    log_line("Vantrel is already open: asking it to show its window");
    ask_running_instance_to_show(app.home);
    return 0;
  }
  app.restart_marker = take_restart_marker(app.home, now_ms());
  if (app.restart_marker && app.restart_marker->restart_supervisor)
    std::thread(restart_supervisor_after_update, app.control).detach();

  write_first_heartbeat(app.home);
  run_event_loop(*context, std::move(app));
}

}  // namespace vantrel
