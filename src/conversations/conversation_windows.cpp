#include "conversations/conversation_windows.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include <cmath>

#include "conversations/window_list.hpp"
#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "util/log.hpp"
#include "window/app_flags.hpp"
#include "window/window_builder.hpp"

namespace vantrel {
namespace {

constexpr platform::Size k_min_inner_size{480, 360};

int logical_pixels(double v) { return static_cast<int>(std::lround(v)); }

// True when a window with the label exists and was brought forward.
bool bring_forward(const std::string& label) {
  auto done = platform::call_on_main([label] {
    platform::Window* window = platform::App::get().window(label);
    if (window == nullptr) return false;
    // Keep-running may have hidden it with the rest of the app.
    if (!window->is_visible()) window->show();
    window->unminimise();
    window->focus();
    return true;
  });
  auto shown = done.get();
  return shown.ok() && *shown;
}

Result<std::string> conversation_url(const std::string& base_url, const Spec& spec) {
  auto base = boost::urls::parse_uri(base_url);
  if (!base) return fail(base.error().message());
  boost::urls::url url = *base;
  url.set_path("/");
  url.set_encoded_fragment(fmt::format("/window/{}/{}", spec_kind_name(spec.kind), spec.id));
  return std::string(url.buffer());
}

platform::WindowOptions conversation_window_options(const std::string& label,
                                                    const std::string& url,
                                                    const std::string& base_url,
                                                    const Spec& spec) {
  platform::WindowOptions o = build_window(label, url, base_url);
  o.inner_size = {logical_pixels(spec.width), logical_pixels(spec.height)};
  o.min_inner_size = k_min_inner_size;
  if (spec.x && spec.y) {
    // A remembered place may lie on a monitor that is gone: keep it on screen,
    // or centre the window when it overlaps no work area at all.
    platform::Rect wanted{logical_pixels(*spec.x), logical_pixels(*spec.y), o.inner_size.width,
                          o.inner_size.height};
    auto areas = platform::monitor_work_areas();
    o.position = areas.empty() ? std::optional(platform::Position{wanted.x, wanted.y})
                               : platform::clamp_to_work_areas(wanted, areas);
  }
  return o;
}

// The failures in a row so far, the one just noted included.
int note_failure(platform::Window& window, WindowRegistry& registry) {
  const int failures = registry.note_page_failure(window.label());
  if (failures == k_page_failures_to_forget) {
    log_fmt("window {}: its page failed twice in a row; it will not reopen at the next start",
            window.label());
    (void)save_window_specs(registry);
  }
  return failures;
}

}  // namespace

Result<server::WindowOpened> open_conversation_window(const ConversationOpenerState& opener,
                                                      const Spec& spec) {
  WindowRegistry& registry = *opener.registry;
  if (auto label = registry.label_of(spec.kind, spec.id)) {
    if (bring_forward(*label)) return server::WindowOpened{};
  }
  if (registry.count() >= k_max_detached_windows) return fail(std::string(k_too_many_windows));
  std::string label = next_view_label();
  auto url = conversation_url(opener.base_url, spec);
  if (!url) return std::move(url).take_error();

  auto registry_ref = opener.registry;
  auto built = platform::call_on_main([&, registry_ref]() -> Status {
    auto window = platform::App::get().create_window(
        conversation_window_options(label, *url, opener.base_url, spec));
    if (!window) return std::move(window).take_error();
    (*window)->add_event_listener(
        [registry_ref](platform::Window& w, platform::WindowEvent& event) {
          on_conversation_window_event(w, *registry_ref, event);
        });
    return {};
  });
  auto outcome = built.get();
  if (!outcome) return std::move(outcome).take_error();
  if (!*outcome) return std::move(*outcome).take_error();

  registry.append(spec, label);
  if (Status saved = save_window_specs(registry); !saved)
    return server::WindowOpened{saved.error()};
  return server::WindowOpened{};
}

void on_conversation_window_event(platform::Window& window, WindowRegistry& registry,
                                  const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::moved:
    case platform::WindowEventKind::resized: {
      auto g = window.logical_geometry();
      if (!g) return;
      WindowGeometry geometry{static_cast<double>(g->x), static_cast<double>(g->y),
                              static_cast<double>(g->width), static_cast<double>(g->height)};
      if (registry.update_geometry(window.label(), geometry)) (void)save_window_specs(registry);
      return;
    }
    case platform::WindowEventKind::destroyed:
      // Quitting keeps the entry, so the window comes back at the next start.
      if (app_quitting()) return;
      registry.remove(window.label());
      (void)save_window_specs(registry);
      return;
    case platform::WindowEventKind::web_process_ended:
      // The page recovery reloads it; here it only counts against the window.
      note_failure(window, registry);
      return;
    default:
      return;
  }
}

void on_conversation_page_boot(platform::Window& window, WindowRegistry& registry, bool booted) {
  if (booted) {
    if (registry.note_page_booted(window.label())) (void)save_window_specs(registry);
    return;
  }
  const int failures = note_failure(window, registry);
  if (failures == 0) return;  // not a detached window
  log_fmt("window {}: its page did not start", window.label());
  // One more try after the first miss; after that the window stays as it is.
  if (failures == 1) window.reload();
}

}  // namespace vantrel
