/*
 * Connects web process ends to reloading or asking, with one recovery record per window label. A
 * single listener receives the window events, creates a label's record at its first end and drops
 * it when the window is destroyed. The listener and the dialog callbacks share the state through a
 * shared_ptr, so it lives as long as either can still run. That state has no lock, so both must
 * run on the same thread.
 */
#include "window/page_recovery_wiring.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>
#include <thread>

#include "platform/app.hpp"
#include "platform/message_dialog.hpp"
#include "platform/notifications.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"
#include "window/page_recovery.hpp"

namespace vantrel {
namespace {

struct Recoveries {
  std::map<std::string, PageRecovery, std::less<>> by_label;
  // Windows whose message is up: one message per window at a time.
  std::set<std::string, std::less<>> asking;
};

void show_reloaded_notice(std::string reason) {
  // The bus call may wait for its deadline: never on the main thread.
  std::thread([reason = std::move(reason)] {
    (void)platform::show_notification("Vantrel", k_page_reloaded_title,
                                      page_reloaded_body(reason));
  }).detach();
}

void ask_what_to_do(const std::shared_ptr<Recoveries>& state, platform::Window& window,
                    const std::string& reason) {
  // insert reports false when the label is already there, so another end while the message is up
  // adds no second dialog.
  if (!state->asking.insert(window.label()).second) return;
  platform::MessageDialog dialog;
  dialog.title = "Vantrel";
  dialog.text = "This window stopped working again";
  dialog.secondary = fmt::format(
      "Its page {} twice within 30 seconds. Reload it to try again, or quit Vantrel.", reason);
  dialog.buttons = {"Reload", "Quit"};
  // Keeps the label rather than the window reference, because the window may be destroyed before
  // the answer comes; Reload then finds no window and does nothing.
  dialog.chosen = [state, label = window.label()](int choice) {
    state->asking.erase(label);
    if (choice == 1) {
      // Raised before the exit, so detached windows torn down on the way out stay remembered.
      set_app_quitting();
      platform::App::get().exit(0);
      return;
    }
    // choice is an index into buttons: 0 is Reload, 1 is Quit, and another value leaves the window
    // as it is.
    if (choice != 0) return;
    if (platform::Window* w = platform::App::get().window(label)) w->reload();
  };
  platform::show_message_dialog(&window, std::move(dialog));
}

}  // namespace

std::string page_reloaded_body(std::string_view reason) {
  return fmt::format("A window's page {} and stopped responding, so Vantrel loaded it again.",
                     reason);
}

void install_page_recovery() {
  auto state = std::make_shared<Recoveries>();
  platform::App::get().add_window_event_listener(
      [state](platform::Window& window, platform::WindowEvent& event) {
        if (event.kind == platform::WindowEventKind::destroyed) {
          // With its record gone, a later window under the same label starts afresh: its first end
          // reloads, even within 30 seconds.
          state->by_label.erase(window.label());
          state->asking.erase(window.label());
          return;
        }
        if (event.kind != platform::WindowEventKind::web_process_ended) return;
        // try_emplace leaves an existing record and its last end time alone; replacing it would
        // make every end look like the first.
        auto it = state->by_label.try_emplace(window.label()).first;
        if (it->second.on_web_process_ended() == PageEndAction::reload) {
          log_fmt("window {}: its page's web process {}; reloading it", window.label(),
                  event.reason);
          window.reload();
          show_reloaded_notice(event.reason);
          return;
        }
        log_fmt("window {}: its page's web process {} again; asking what to do", window.label(),
                event.reason);
        ask_what_to_do(state, window, event.reason);
      });
}

}  // namespace vantrel
