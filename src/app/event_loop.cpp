/*
 * Gathers the start-up inputs into shared setup data and hooks, initialises the application and
 * hands the main thread to its loop. The hooks keep their own copies of what they need, since they
 * run long after the locals of start-up matter. The page recovery and the boot watch are installed
 * after init and before the loop runs.
 */
#include "app/event_loop.hpp"

#include <malloc.h>
#include <unistd.h>

#include <boost/asio/post.hpp>

#include <cstdio>

#include "app/automation_door.hpp"
#include "app/desktop_capabilities.hpp"
#include "app/loopback_seam.hpp"
#include "app/page_probe.hpp"
#include "app/run_events.hpp"
#include "app/setup_app.hpp"
#include "context/application_context.hpp"
#include "conversations/conversation_windows.hpp"
#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "util/log.hpp"
#include "window/main_window.hpp"
#include "window/page_recovery_wiring.hpp"

namespace vantrel {

bool window_state_filter(std::string_view label) { return label == k_main_window_label; }

void run_event_loop(const ApplicationContext& context, ShellStart start) {
  auto setup = std::make_shared<SetupInputs>();
  // Fills only the ShellStart part of the setup inputs; the assets and the server are set
  // separately. It copies, because start is still read below.
  static_cast<ShellStart&>(*setup) = start;
  setup->assets = context.assets;
  setup->server = make_loopback_server();

  RunEventContext exit_context{start.home, start.updater_cell, start.control};
  platform::AppHooks hooks;
  hooks.window_state_filter = window_state_filter;
  hooks.on_window_event = [home = start.home](platform::Window& window,
                                              platform::WindowEvent& event) {
    on_main_window_event(home, window, event);
  };
  hooks.on_run_event = [exit_context](platform::RunEvent event) {
    on_run_event(exit_context, event);
  };
  hooks.on_display_lost = [exit_context] { return on_display_lost(exit_context); };
  // The closure shares ownership of the inputs, and with them the loopback server that setup
  // starts.
  hooks.setup = [setup] { return setup_app(*setup); };

  platform::App& app = platform::App::get();
  if (auto built = app.init(context, std::move(hooks)); !built) {
    log_fmt("error while building the Vantrel app: {}", built.error());
    // _exit skips the flushing of stdio buffers and the static destructors, so standard error is
    // flushed by hand first.
    std::fflush(stderr);
    ::_exit(101);
  }
  // The main window's web process starts while the setup hook runs.
  if (!automation_door_open()) app.prepare_first_view();
  install_page_recovery();
  watch_page_boots([registry = shell_window_registry(start.home), trimmed = false](
                       platform::Window& window, bool booted) mutable {
    on_conversation_page_boot(window, *registry, booted);
    // Start-up's transient blocks (the context, the first page's replies)
    // are free by the time the main page has booted, but glibc keeps freed
    // pages of every thread's arena mapped until asked.
    if (booted && !trimmed && window.label() == k_main_window_label) {
      // Set before posting, so only the first boot of the main page trims; reloads and other
      // windows do not. The trim runs on the blocking pool to keep the main thread free.
      trimmed = true;
      boost::asio::post(platform::Runtime::get().blocking_pool(), [] { malloc_trim(0); });
    }
  });
  app.run();
}

}  // namespace vantrel
