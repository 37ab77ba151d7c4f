#include "app/page_probe.hpp"

#include <glib.h>

#include <map>
#include <memory>
#include <string>

#include "platform/app.hpp"
#include "util/log.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

constexpr int k_probe_interval_ms = 100;
constexpr int k_probe_attempts = 600;  // a minute

constexpr const char* k_probe_script =
    "(() => { const b = document.documentElement.dataset.vantrelBoot;"
    " if (!b) return '';"
    " const h = window.webkit && window.webkit.messageHandlers;"
    " return 'boot=' + b + ' webkit=' + typeof window.webkit +"
    " ' handlers=' + (h ? Object.getOwnPropertyNames(h).length : 0); })()";

struct BootWatch {
  std::function<void(platform::Window&, bool)> outcome;
  // Bumped at each load of a window, so the probe of an older load stops.
  std::map<std::string, unsigned, std::less<>> loads;
  bool main_loaded_once = false;
};

struct Probe {
  std::shared_ptr<BootWatch> watch;
  std::string label;
  unsigned load = 0;
  int attempts_left = k_probe_attempts;
};

std::string window_name(const std::string& label) {
  return label == k_main_window_label ? "main window" : "window " + label;
}

void probe(std::unique_ptr<Probe> p);

void probe_later(std::unique_ptr<Probe> p) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, k_probe_interval_ms,
      [](gpointer data) -> gboolean {
        probe(std::unique_ptr<Probe>(static_cast<Probe*>(data)));
        return G_SOURCE_REMOVE;
      },
      p.release(), nullptr);
}

bool current(const Probe& p) {
  auto it = p.watch->loads.find(p.label);
  return it != p.watch->loads.end() && it->second == p.load;
}

void probe(std::unique_ptr<Probe> p) {
  platform::Window* window = platform::App::get().window(p->label);
  if (window == nullptr || !current(*p)) return;
  if (p->attempts_left <= 0) {
    debug_fmt("{}: page did not boot", window_name(p->label));
    if (p->watch->outcome) p->watch->outcome(*window, false);
    return;
  }
  --p->attempts_left;
  std::shared_ptr<Probe> asked(std::move(p));
  window->evaluate_script(k_probe_script, [asked](Result<std::string> answer) {
    if (!current(*asked)) return;
    if (answer.ok() && !answer->empty()) {
      debug_fmt("{}: page booted ({})", window_name(asked->label), *answer);
      platform::Window* booted = platform::App::get().window(asked->label);
      if (booted != nullptr && asked->watch->outcome) asked->watch->outcome(*booted, true);
      return;
    }
    probe_later(std::make_unique<Probe>(*asked));
  });
}

}  // namespace

void watch_page_boots(std::function<void(platform::Window&, bool booted)> outcome) {
  auto watch = std::make_shared<BootWatch>();
  watch->outcome = std::move(outcome);
  platform::App::get().add_window_event_listener(
      [watch](platform::Window& window, platform::WindowEvent& event) {
        if (event.kind == platform::WindowEventKind::destroyed) {
          watch->loads.erase(window.label());
          return;
        }
        if (event.kind != platform::WindowEventKind::page_loaded) return;
        if (window.label() == k_main_window_label && !watch->main_loaded_once) {
          watch->main_loaded_once = true;
          debug_log("main window: first page loaded");
        }
        const unsigned load = ++watch->loads[window.label()];
        probe(std::make_unique<Probe>(Probe{watch, window.label(), load, k_probe_attempts}));
      });
}

}  // namespace vantrel
