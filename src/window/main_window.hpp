#pragma once

// The main window ("main") and keep-running: closing it hides the app when
// keep-running is on and a tray item exists (with a one-time notice), and
// quits otherwise; its destruction ends the application.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.hpp"

namespace vantrel {

inline constexpr std::string_view k_main_window_label = "main";
inline constexpr std::string_view k_close_notice_title = "Vantrel is still running";
inline constexpr std::string_view k_close_notice_body =
    "It keeps working in the background. Open it again from its icon in the tray or menu bar; "
    "choose Quit Vantrel there to stop it.";

// What a close of the main window does beyond the decision itself.
class CloseEffects {
 public:
  virtual ~CloseEffects() = default;
  virtual void hide_all_windows() = 0;
  virtual void show_close_notice() = 0;
};

// Reads "desktop.json" and decides. True when the close is prevented (the app
// keeps running hidden); false after setting app_quitting, so the window closes.
bool handle_main_window_close(const std::filesystem::path& home, bool tray_is_ready,
                              CloseEffects& effects);

// The application-wide window handler; acts on "main" only. Main thread.
void on_main_window_event(const std::filesystem::path& home, platform::Window& window,
                          platform::WindowEvent& event);

// Shows the notice from a thread of its own; returns at once.
void show_close_notice();

// Any thread: show, unminimise and focus "main"; with a route, move its page
// there ("window.location.hash = ...").
void show_main_window(std::optional<std::string> route = std::nullopt);

// "window.location.hash = \"#/inbox\";"
std::string route_script(std::string_view route);

}  // namespace vantrel
