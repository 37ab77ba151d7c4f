#include "app/page_probe.hpp"

#include <glib.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "util/log.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

constexpr int k_probe_interval_ms = 100;
constexpr int k_probe_attempts = 600;  // a minute

// The answer comes back as the reason of a promise the probe rejects
// whatever it finds: a value handed back is turned into a JavaScript value
// in this process, and the first such value starts a JavaScript engine here
// (1.4-2.6 MiB of the shell's memory) for nothing else. WebKit awaits the
// rejection itself, so it is nobody's uncaught error. The answer is between
// the two marks; empty while the page has not booted.
constexpr std::string_view k_answer_open = "[vantrel-probe ";
constexpr std::string_view k_answer_close = " vantrel-probe]";
constexpr const char* k_probe_body =
    "const b = document.documentElement.dataset.vantrelBoot;"
    " const h = window.webkit && window.webkit.messageHandlers;"
    " return Promise.reject('[vantrel-probe ' + (b ? 'boot=' + b + ' webkit=' + typeof window.webkit +"
    " ' handlers=' + (h ? Object.getOwnPropertyNames(h).length : 0) : '') + ' vantrel-probe]');";

// The probe's answer in the text WebKit gives for the rejection; nothing
// when the script failed some other way (the page was going, say).
std::string probe_answer(const Result<std::string>& outcome) {
  const std::string& text = outcome.ok() ? *outcome : outcome.error();
  const size_t open = text.find(k_answer_open);
  const size_t close = text.rfind(k_answer_close);
  if (open == std::string::npos || close == std::string::npos ||
      close < open + k_answer_open.size())
    return {};
  return text.substr(open + k_answer_open.size(), close - open - k_answer_open.size());
}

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
  window->call_script(k_probe_body, [asked](Result<std::string> outcome) {
    if (!current(*asked)) return;
    if (const std::string answer = probe_answer(outcome); !answer.empty()) {
      debug_fmt("{}: page booted ({})", window_name(asked->label), answer);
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
