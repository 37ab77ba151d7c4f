/*
 * Runs the GTK application: it sets up GTK and WebKit, owns the windows by label, passes on their
 * events and ends the process. init has to succeed first, since it makes the web context and loads
 * the saved window states that create_window looks up. run then turns the main loop until exit()
 * quits it, and carries out the exit steps in a fixed order. A lost display takes a shorter way
 * out, without saving states or touching windows.
 */
#include "platform/app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <utility>

#include "context/application_context.hpp"
#include "platform/display_loss.hpp"
#include "platform/main_thread.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace vantrel::platform {
namespace {

// _exit skips atexit handlers and static destructors, and does not flush stdio, so buffered output
// would be lost without the two flushes.
[[noreturn]] void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

void set_default_icon(const ApplicationContext& context) {
  // Four bytes a pixel in packed rows. GdkPixbuf cannot check the buffer's length, so a shorter
  // one would be read past its end; on a mismatch no default icon is set.
  if (context.default_window_icon.size() !=
      static_cast<size_t>(k_window_icon_size) * k_window_icon_size * 4)
    return;
  // The pixbuf borrows these bytes and GTK keeps the pixbuf, so the context's icon buffer must
  // outlive this call for as long as the icon is in use.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(
      context.default_window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, k_window_icon_size,
      k_window_icon_size, k_window_icon_size * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

// Website data (local storage and the like) persists per user so that the
// page's preferences survive restarts; cookies stay in memory, since the
// session cookie must never reach the disk.
WebKitWebContext* make_web_context(std::string_view identifier) {
  std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / std::string(identifier);
  std::filesystem::path cache =
      std::filesystem::path(g_get_user_cache_dir()) / std::string(identifier);
  (void)create_private_dirs(data);
  (void)create_private_dirs(cache);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                      cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_cookie_manager_set_accept_policy(webkit_website_data_manager_get_cookie_manager(manager),
                                          WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  // The web context holds its own reference to the manager.
  g_object_unref(manager);
  return context;
}

}  // namespace

std::vector<Rect> monitor_work_areas() {
  std::vector<Rect> out;
  GdkDisplay* display = gdk_display_get_default();
  // With no display the list is empty, so callers must cope with having no area to clamp to.
  if (display == nullptr) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    out.push_back(Rect{r.x, r.y, r.width, r.height});
  }
  return out;
}

App& App::get() {
  // Never deleted, so no destructor runs at exit while other threads may still use the object.
  static App* app = new App();
  return *app;
}

Status App::init(const ApplicationContext& context, AppHooks hooks) {
  mark_main_thread();
  // Unlike gtk_init, this returns when the display cannot be opened, so the caller gets an
  // ordinary error.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  m_hooks = std::move(hooks);
  // GDK's own handler would end the process before any exit step ran.
  watch_display_connection([] { App::get().display_lost(); });
  g_set_prgname(context.configuration.identifier.c_str());
  g_set_application_name(context.configuration.product_name.c_str());
  set_default_icon(context);
  m_context = make_web_context(context.configuration.identifier);
  m_state_file = window_state_path(g_get_user_config_dir(), context.configuration.identifier);
  m_states = load_window_states(m_state_file);
  return {};
}

void App::prepare_first_view() {
  VANTREL_ASSERT_MAIN_THREAD();
  // Does nothing while an earlier view is still unclaimed, or before init has made the web
  // context.
  if (m_prepared_view != nullptr || m_context == nullptr) return;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  m_prepared_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context,
                                                 "user-content-manager", content, nullptr));
  // A new widget starts with a floating reference; sinking it makes this object the owner until
  // the view is taken.
  g_object_ref_sink(m_prepared_view);
  g_object_unref(content);
  webkit_web_view_load_uri(m_prepared_view, k_placeholder_uri);
}

// Hands over the pointer together with the reference held on it; a second call gives null until
// another view is prepared.
WebKitWebView* App::take_prepared_view() { return std::exchange(m_prepared_view, nullptr); }

void App::run() {
  // Queued so that setup runs inside gtk_main, with the loop already turning. The default priority
  // puts it ahead of ordinary idle work.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<App*>(data);
        if (self->m_hooks.setup) {
          if (auto done = self->m_hooks.setup(); !done) {
            log_fmt("error while setting up the Vantrel app: {}", done.error());
            // Ends the process on the spot; none of the exit steps after gtk_main run.
            end_process(101);
          }
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();

  mark_exit_begun();
  // Must come before hiding: remember() stores is_visible, so hidden windows would all be saved as
  // not visible.
  save_window_states();
  // Windows go first, so a slow exit never shows frozen windows.
  hide_all_windows();
  // The loop no longer sends requests to the display, so the hiding has to be flushed by hand.
  gdk_display_flush(gdk_display_get_default());
  drain_main_queue();
  if (m_hooks.on_run_event) m_hooks.on_run_event(RunEvent::exit);
  end_process(m_exit_code.load());
}

void App::display_lost() {
  // Whoever waits for the main thread now gets an answer at once, and
  // nothing more is queued for a loop that will never turn again.
  mark_exit_begun();
  close_main_queue();
  // A later exit() then returns at once instead of posting to the closed queue.
  m_exit_asked.store(true);
  end_process(m_hooks.on_display_lost ? m_hooks.on_display_lost() : 1);
}

void App::exit(int code) {
  // The first request wins, from whichever thread: exit(0) followed by exit(3) ends with 0.
  if (m_exit_asked.exchange(true)) return;
  m_exit_code.store(code);
  // Quitting the loop is a GTK call and belongs on the main thread. The hook hears of the request
  // while the loop still runs.
  post_to_main([this] {
    if (m_hooks.on_run_event) m_hooks.on_run_event(RunEvent::exit_requested);
    gtk_main_quit();
  });
}

Result<Window*> App::create_window(WindowOptions options) {
  VANTREL_ASSERT_MAIN_THREAD();
  // Labels are the map's keys. For a repeated one emplace would insert nothing, and the pointer
  // returned below would dangle.
  if (m_windows.find(options.label) != m_windows.end())
    return fail(fmt::format("a window labelled {} already exists", options.label));
  const bool remembered = m_hooks.window_state_filter && m_hooks.window_state_filter(options.label);
  const WindowState* state = nullptr;
  if (remembered) {
    if (auto it = m_states.find(options.label); it != m_states.end()) state = &it->second;
  }
  if (state != nullptr) {
    Size size{state->width, state->height};
    if (options.min_inner_size) {
      // The minimum wins on each axis: a saved 400 by 700 with a minimum of 480 by 360 opens at
      // 480 by 700.
      size.width = std::max(size.width, options.min_inner_size->width);
      size.height = std::max(size.height, options.min_inner_size->height);
    }
    options.inner_size = size;
    // The caller's place is dropped even when none was saved, so it is never paired with a
    // remembered size.
    options.position.reset();
    if (state->position) {
      auto areas = monitor_work_areas();
      options.position = clamp_to_work_areas(
          Rect{state->position->x, state->position->y, size.width, size.height}, areas);
    }
  }
  // Copied now because options is moved into the window on the next line.
  std::string label = options.label;
  std::unique_ptr<Window> window(new Window(*this, std::move(options)));
  Window* raw = window.get();
  m_windows.emplace(label, std::move(window));
  if (state != nullptr) {
    if (!state->decorated) gtk_window_set_decorated(GTK_WINDOW(raw->native()), FALSE);
    if (state->maximized) gtk_window_maximize(GTK_WINDOW(raw->native()));
    if (state->fullscreen) gtk_window_fullscreen(GTK_WINDOW(raw->native()));
  }
  // The hook and the listeners get the window before show() is called below, so they can still
  // prepare it.
  if (m_hooks.on_window_created) m_hooks.on_window_created(*raw);
  for (size_t i = 0, n = m_created_listeners.size(); i < n; ++i) m_created_listeners[i](*raw);
  // A remembered window is never restored hidden: a start must show a window.
  raw->show();
  return raw;
}

Window* App::window(std::string_view label) {
  VANTREL_ASSERT_MAIN_THREAD();
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second.get();
}

std::vector<Window*> App::windows() {
  VANTREL_ASSERT_MAIN_THREAD();
  // The map keeps ownership; a pointer from this list dangles once window_destroyed has erased its
  // window.
  std::vector<Window*> out;
  for (auto& [label, w] : m_windows) out.push_back(w.get());
  return out;
}

void App::hide_all_windows() {
  for (auto* w : windows()) w->hide();
}

void App::add_window_event_listener(std::function<void(Window&, WindowEvent&)> listener) {
  m_listeners.push_back(std::move(listener));
}

void App::add_window_created_listener(std::function<void(Window&)> listener) {
  m_created_listeners.push_back(std::move(listener));
}

// The listeners share one event object, so any of them can set prevent_close, and the answer is
// read after the last has run. Callers that cannot be refused pass no prevent pointer.
void App::dispatch(Window& window, WindowEvent event, bool* prevent) {
  if (m_hooks.on_window_event) m_hooks.on_window_event(window, event);
  // A listener may add listeners; iterate over what is there now.
  for (size_t i = 0, n = m_listeners.size(); i < n; ++i) m_listeners[i](window, event);
  for (size_t i = 0, n = window.m_listeners.size(); i < n; ++i) window.m_listeners[i](window, event);
  if (prevent != nullptr) *prevent = event.prevent_close;
}

void App::window_destroyed(Window& window) {
  // Its geometry was taken at the close request; the X window is gone now.
  dispatch(window, WindowEvent{WindowEventKind::destroyed});
  // Erasing frees the window, so the listeners must have run before this, and the reference must
  // not be used afterwards, by the caller either.
  auto it = m_windows.find(window.label());
  if (it != m_windows.end()) m_windows.erase(it);
}

void App::remember(const Window& window) {
  if (!m_hooks.window_state_filter || !m_hooks.window_state_filter(window.label())) return;
  // Without a recorded size, the state saved earlier is kept rather than overwritten with an empty
  // one.
  if (window.m_last.width <= 0 || window.m_last.height <= 0) return;
  WindowState s;
  s.width = window.m_last.width;
  s.height = window.m_last.height;
  s.position = Position{window.m_last.x, window.m_last.y};
  s.maximized = window.m_maximized;
  s.fullscreen = window.m_fullscreen;
  s.visible = window.is_visible();
  s.decorated = window.native() == nullptr || gtk_window_get_decorated(GTK_WINDOW(window.native()));
  m_states[window.label()] = s;
  // Writes the whole map, so windows that are not open now keep their saved state.
  if (auto saved = platform::save_window_states(m_state_file, m_states); !saved)
    debug_fmt("window state not saved: {}", saved.error());
}

void App::save_window_states() {
  for (auto* w : windows()) remember(*w);
}

}  // namespace vantrel::platform
