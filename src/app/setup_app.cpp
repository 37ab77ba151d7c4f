/*
 * Turns the start-up inputs into a running app on the main thread, each step using what the one
 * before gave: the update control goes into the server's wiring, the server's port gives the base
 * URL, and its session link gives the main window's URL. Most steps that fail return their error
 * at once, and threads detached before that are not stopped. Supervisor start, heartbeat and
 * clean-up run on threads of their own, so the window does not wait for them.
 */
#include "app/setup_app.hpp"

#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include <thread>

#include "app/app_menu.hpp"
#include "app/automation_door.hpp"
#include "app/desktop_capabilities.hpp"
#include "app/home_files.hpp"
#include "app/signals.hpp"
#include "app/single_instance.hpp"
#include "app/tray_seam.hpp"
#include "app/updater_wiring.hpp"
#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "platform/runtime.hpp"
#include "server/session.hpp"
#include "supervisor/health.hpp"
#include "supervisor/start.hpp"
#include "updater/update_control.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"
#include "window/main_window.hpp"
#include "window/window_builder.hpp"

namespace vantrel {
namespace {

std::shared_ptr<UpdaterControl> build_update_control(const SetupInputs& in) {
  // A config holds either a reason or the endpoint list, so once this test has failed, endpoints()
  // below cannot be null.
  if (const std::string* reason = in.updater_config.off_reason())
    return std::make_shared<DisabledUpdateControl>(in.version, *reason, in.home);
  std::optional<std::string> updated_from;
  if (in.restart_marker) updated_from = in.restart_marker->from;
  return start_shell_updater(
      ShellUpdaterInputs{in.home, in.control, *in.updater_config.endpoints(), in.version,
                         std::move(updated_from), feed_trust(), appimage_from_environment()},
      *in.updater_cell);
}

// Restores the remembered windows after the first page of "main" that is
// not the session link itself, so the cookie is set by then.
void restore_after_main_loads(std::function<void()> restore) {
  if (!restore) return;
  // Shared, because copies of the listener must empty the same function; with a copy each, the
  // restore could run more than once.
  auto pending = std::make_shared<std::function<void()>>(std::move(restore));
  platform::App::get().add_window_event_listener(
      [pending](platform::Window& window, platform::WindowEvent& event) {
        if (!*pending || window.label() != k_main_window_label ||
            event.kind != platform::WindowEventKind::page_loaded)
          return;
        auto url = boost::urls::parse_uri(event.url);
        // Returning here leaves the function pending, so the page that loads after the session
        // link still triggers it.
        if (!url || url->path() == server::k_session_path) return;
        // Taken out and cleared before the call: a page load reported while run() is opening
        // windows then finds nothing pending.
        auto run = std::move(*pending);
        *pending = nullptr;
        run();
      });
}

// A missing tray is logged and the app goes on without it; the ready flag is set only once the
// tray has started.
void bring_up_tray(const std::filesystem::path& home) {
  if (auto tray = start_tray(home); !tray) {
    log_fmt("no tray item: {}", tray.error());
  } else {
    set_tray_ready();
  }
}

}  // namespace

std::string loopback_base_url(uint16_t port) { return fmt::format("http://127.0.0.1:{}/", port); }

Status setup_app(SetupInputs& in) {
  auto waiter = SignalWaiter::create();
  if (!waiter) return std::move(waiter).take_error();
  std::thread(signal_thread, std::move(*waiter)).detach();

  // Without a control there is neither this thread nor the health loop below.
  if (in.control) std::thread(ensure_supervisor, in.control).detach();

  auto update_control = build_update_control(in);

  if (!in.server) return fail("no loopback server");
  auto port = in.server->start(ServerWiring{in.home, in.assets, in.control, update_control});
  if (!port) return std::move(port).take_error();
  // The status says "not answering" for an engine that holds its port but no longer replies.
  if (in.control) platform::Runtime::get().spawn("supervisor health", supervisor_health_loop(in.control));
  std::string base_url = loopback_base_url(*port);
  if (!boost::urls::parse_uri(base_url)) return fail("the base URL does not parse");

  std::thread(heartbeat_thread, in.home).detach();
  std::thread(remove_stale_leftovers, in.home).detach();

  std::string link = in.server->new_session_link();
  std::string main_url = base_url;
  main_url.append(link.starts_with("/") ? link.substr(1) : link);
  if (!boost::urls::parse_uri(main_url)) return fail("the main window URL does not parse");
  platform::WindowOptions options = build_window(k_main_window_label, main_url, base_url);
  options.inner_size = {1280, 820};
  options.min_inner_size = platform::Size{880, 560};
  if (!in.restore_windows) in.restore_windows = restore_conversation_windows;
  if (auto menu = install_app_menu(); !menu) return menu;
  // Registered before the window is created, so its first page load cannot be missed. The move
  // leaves in.restore_windows unusable afterwards.
  restore_after_main_loads(std::move(in.restore_windows));
  if (automation_door_open()) {
    hand_main_window_to_automation(std::move(options));
  } else {
    auto window = platform::App::get().create_window(std::move(options));
    if (!window) return std::move(window).take_error();
  }
  // The tray asks the session bus for its host: a round trip the first
  // load need not wait for, so it comes a turn after the window.
  platform::post_to_main([home = in.home] { bring_up_tray(home); });
  return {};
}

}  // namespace vantrel
