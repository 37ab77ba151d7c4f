#include "app/page_probe.hpp"

#include <glib.h>

#include <memory>
#include <string>

#include "platform/app.hpp"
#include "util/log.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

constexpr int k_probe_interval_ms = 100;
constexpr int k_probe_attempts = 600;

constexpr const char* k_probe_script =
    "(() => { const b = document.documentElement.dataset.vantrelBoot;"
    " if (!b) return '';"
    " const h = window.webkit && window.webkit.messageHandlers;"
    " return 'boot=' + b + ' webkit=' + typeof window.webkit +"
    " ' handlers=' + (h ? Object.getOwnPropertyNames(h).length : 0); })()";

void probe(int attempts_left) {
  platform::Window* main = platform::App::get().window(k_main_window_label);
  if (main == nullptr || attempts_left <= 0) return;
  main->evaluate_script(k_probe_script, [attempts_left](Result<std::string> answer) {
    if (answer.ok() && !answer->empty()) {
      debug_fmt("main window: page booted ({})", *answer);
      return;
    }
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, k_probe_interval_ms,
        [](gpointer data) -> gboolean {
          probe(GPOINTER_TO_INT(data));
          return G_SOURCE_REMOVE;
        },
        GINT_TO_POINTER(attempts_left - 1), nullptr);
  });
}

}  // namespace

void watch_main_page_boot() {
  if (!debug_enabled()) return;
  auto started = std::make_shared<bool>(false);
  platform::App::get().add_window_event_listener(
      [started](platform::Window& window, platform::WindowEvent& event) {
        if (*started || window.label() != k_main_window_label ||
            event.kind != platform::WindowEventKind::page_loaded)
          return;
        *started = true;
        debug_log("main window: first page loaded");
        probe(k_probe_attempts);
      });
}

}  // namespace vantrel
