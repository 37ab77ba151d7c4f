/*
 * Decides whether closing the main window hides the application or ends it, and brings that window
 * back on request. The event handler passes a close request to the decision function, whose result
 * becomes prevent_close; when the close goes ahead, the destroyed event exits the application.
 * Hiding and the notice go through an effects interface, so the decision itself touches no real
 * window.
 */
#include "window/main_window.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "platform/notifications.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"
#include "window/desktop_settings.hpp"

namespace vantrel {
namespace {

class AppCloseEffects final : public CloseEffects {
 public:
  void hide_all_windows() override { platform::App::get().hide_all_windows(); }
  void show_close_notice() override { vantrel::show_close_notice(); }
};

}  // namespace

bool handle_main_window_close(const std::filesystem::path& home, bool tray_is_ready,
                              CloseEffects& effects) {
  DesktopSettings settings = read_desktop_settings(home);
  // With the default settings and a tray, the first close hides, stores the notice as shown and
  // shows it; the second close just hides.
  if (!settings.keep_running || !tray_is_ready) {
    set_app_quitting();
    return false;
  }
  effects.hide_all_windows();
  if (!settings.close_notice_shown) {
    // Recorded before it is shown; a failed write only means it comes again.
    (void)write_desktop_settings(home, true, true);
    effects.show_close_notice();
  }
  return true;
}

void on_main_window_event(const std::filesystem::path& home, platform::Window& window,
                          platform::WindowEvent& event) {
  if (window.label() != k_main_window_label) return;
  switch (event.kind) {
    case platform::WindowEventKind::close_requested: {
      AppCloseEffects effects;
      event.prevent_close = handle_main_window_close(home, tray_ready(), effects);
      return;
    }
    case platform::WindowEventKind::destroyed:
      platform::App::get().exit(0);
      return;
    default:
      return;
  }
}

void show_close_notice() {
  // Detached so that a close being handled does not wait for the notification call; the lambda
  // captures nothing that could go out of scope.
  std::thread([] {
    (void)platform::show_notification("Vantrel", k_close_notice_title, k_close_notice_body);
  }).detach();
}

std::string route_script(std::string_view route) {
  // The JSON dump adds the quotes and escapes quotes and backslashes inside the route, keeping it
  // one string literal. The route must be valid UTF-8, or dump throws.
  return fmt::format("window.location.hash = {};", nlohmann::json(std::string(route)).dump());
}

void show_main_window(std::optional<std::string> route) {
  platform::post_to_main([route = std::move(route)] {
    // Looked up when the posted task runs, since the window may have gone since the call; in that
    // case nothing happens.
    platform::Window* main = platform::App::get().window(k_main_window_label);
    if (main == nullptr) return;
    main->show();
    main->unminimise();
    main->focus();
    if (route) main->evaluate_script(route_script(*route));
  });
}

}  // namespace vantrel
