/*
 * Wraps a GTK window around a WebKit view and turns their signals into WindowEvents for the App
 * and into navigation callbacks for the owner. The constructor takes a prepared view or makes one,
 * installs the scripts, connects the handlers and only then starts the load. The handlers keep
 * state that later calls read, such as the address of a dead page for reload(). Once GTK destroys
 * the window the widget pointers are null, so the methods that drive the widgets check them first.
 */
#include "platform/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <memory>

#include "platform/app.hpp"
#include "platform/context_menu.hpp"
#include "platform/script_dialog.hpp"
#include "platform/window_title.hpp"

namespace vantrel::platform {

// Nested in Window so that these C callbacks can reach its private members. The data pointer is
// the Window itself, which must therefore outlive its connections or cut them, as the destructor
// does.
struct Window::Signals {
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Window*>(data);
    bool prevent = false;
    // Runs before the listeners hear of the close, so it happens even when one of them prevents
    // it. Returning TRUE keeps the window; FALSE lets GTK destroy it, which leads to on_destroy.
    self->m_app.remember(*self);
    self->m_app.dispatch(*self, WindowEvent{WindowEventKind::close_requested}, &prevent);
    return prevent ? TRUE : FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // The pointers are cleared before the App deletes this object, so that ~Window does not
    // destroy a widget that is already being destroyed.
    self->m_window = nullptr;
    self->m_box = nullptr;
    self->m_view = nullptr;
    self->m_app.window_destroyed(*self);  // deletes self
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // Only the normal, visible state is recorded, so m_last keeps the rectangle from before the
    // window was maximised or made fullscreen.
    if (!self->m_maximized && !self->m_fullscreen && gtk_widget_get_visible(widget)) {
      int x = 0, y = 0, w = 0, h = 0;
      gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
      gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
      Rect before = self->m_last;
      self->m_last = Rect{x, y, w, h};
      // GTK sends one signal for both kinds of change, so they are told apart by comparison. From
      // 0,0 800x600 to 10,0 800x600 only moved is sent; if the size changed too, resized follows
      // it.
      if (before.x != x || before.y != y)
        self->m_app.dispatch(*self, WindowEvent{WindowEventKind::moved});
      if (before.width != w || before.height != h)
        self->m_app.dispatch(*self, WindowEvent{WindowEventKind::resized});
    }
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Window*>(data);
    self->m_maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->m_fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // Connected to both focus-in and focus-out; the event's own flag tells which one this is.
    self->m_focused = event->in != 0;
    WindowEvent e{WindowEventKind::focused};
    e.focused = self->m_focused;
    self->m_app.dispatch(*self, e);
    return FALSE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // Other decisions, such as those on responses, go back to WebKit's default. The cast below is
    // valid only for these two types.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = uri ? uri : "";
    // The prepared view's load of its empty page may still be waiting for a decision when this
    // window takes over. It is let through without asking the owner, who never requested it.
    if (self->m_placeholder && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        url == k_placeholder_uri) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    const bool user_started = webkit_navigation_action_is_user_gesture(action) != FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // A new window is refused whatever the callback does; the owner only learns the address and
      // whether the user started it.
      webkit_policy_decision_ignore(decision);
      if (self->m_on_new_window) self->m_on_new_window(url, user_started);
      return TRUE;
    }
    // Without a callback every navigation is allowed. With one, its false result blocks the load.
    if (self->m_on_navigation && !self->m_on_navigation(url, user_started)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // Load signals that still belong to the empty page are swallowed, so no page_loaded is sent
    // for it. The first signal with another address clears the flag and is then handled like any
    // other.
    if (self->m_placeholder) {
      const char* now = webkit_web_view_get_uri(view);
      if (now != nullptr && std::string_view(now) == k_placeholder_uri) return;
      self->m_placeholder = false;
    }
    // A new load means a live page again, so reload() goes back to the ordinary reload.
    if (load == WEBKIT_LOAD_STARTED) self->m_page_dead = false;
    if (load != WEBKIT_LOAD_FINISHED) return;
    WindowEvent e{WindowEventKind::page_loaded};
    const char* uri = webkit_web_view_get_uri(view);
    e.url = uri ? uri : "";
    self->m_app.dispatch(*self, e);
  }

  // The window is titled after what its page shows, so the window list and a
  // screen reader tell the main window and each detached one apart.
  static void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<Window*>(data);
    if (self->m_window == nullptr) return;
    const char* page = webkit_web_view_get_title(view);
    std::string title = window_title_for_page(page != nullptr ? page : "", self->m_fallback_title);
    gtk_window_set_title(GTK_WINDOW(self->m_window), title.c_str());
  }

  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer data) {
    // Ended by our own request (the view going away): nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* self = static_cast<Window*>(data);
    self->m_page_dead = true;
    // The view forgets its address soon after this signal.
    const char* uri = webkit_web_view_get_uri(view);
    // Copied while the view still has it; reload() loads this address again.
    self->m_dead_uri = uri != nullptr ? uri : "";
    WindowEvent e{WindowEventKind::web_process_ended};
    e.reason = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    self->m_app.dispatch(*self, e);
  }

  // The menu keeps its editing and copying items; with none left there is no menu.
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer) {
    const char* link = hit != nullptr ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    const char* page = webkit_web_view_get_uri(view);
    // WebKit shows the menu on FALSE and suppresses it on TRUE, hence the reversed result.
    return trim_context_menu(menu, link ? link : "", page ? page : "") ? FALSE : TRUE;
  }

  // Under WebDriver the engine's own dialogs stay: the driver answers those.
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<Window*>(data);
    // FALSE hands the dialog to the engine. The same happens below when show_script_dialog
    // declines a before-unload question.
    if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
    return show_script_dialog(GTK_WINDOW(self->m_window), dialog) ? TRUE : FALSE;
  }

  // window.open: answered with no web view, so the page gets null back.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<Window*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (self->m_on_new_window)
      self->m_on_new_window(uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE);
    return nullptr;
  }
};

namespace {

// GDK wants channels from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. The divisor is floating
// point to avoid integer division.
GdkRGBA to_gdk(Rgba c) {
  return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

// In CSS only alpha runs from 0 to 1: red 255 with alpha 51 gives rgba(255,0,0,0.2). fmt writes a
// decimal point in any locale, where a comma would break the rule.
void paint_window_background(GtkWidget* window, Rgba c) {
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule =
      fmt::format("window {{ background-color: rgba({},{},{},{}); }}", c.red, c.green, c.blue,
                  c.alpha / 255.0);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider.
  g_object_unref(css);
}

}  // namespace

// The title is copied into m_fallback_title rather than moved, because options.title is used again
// for the first window title. The automation flag can be set only when a view is constructed, so
// an automated window never takes a prepared one.
Window::Window(App& app, WindowOptions options)
    : m_app(app),
      m_label(std::move(options.label)),
      m_browser_args(std::move(options.additional_browser_args)),
      m_fallback_title(options.title),
      m_on_navigation(std::move(options.on_navigation)),
      m_on_new_window(std::move(options.on_new_window)) {
  // A prepared view has an empty content manager of its own and has loaded
  // only the empty page: the scripts still come before the window's load.
  WebKitWebView* prepared = options.controlled_by_automation ? nullptr : app.take_prepared_view();
  m_placeholder = prepared != nullptr;
  WebKitUserContentManager* content = prepared != nullptr
                                          ? webkit_web_view_get_user_content_manager(prepared)
                                          : webkit_user_content_manager_new();
  // The scripts are injected at document start, in list order and for all addresses, but not into
  // subframes.
  for (const auto& source : options.top_frame_scripts) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // No script-message handler is ever registered: the loopback server is the
  // page's only road to the shell.
  if (prepared != nullptr) {
    m_view = prepared;
  } else {
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(),
                                          "user-content-manager", content,
                                          "is-controlled-by-automation",
                                          options.controlled_by_automation ? TRUE : FALSE, nullptr));
    // The new view holds its own reference to the manager, so ours is dropped. A prepared view's
    // manager was only borrowed and must not be released here.
    g_object_unref(content);
  }

  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // window.open must reach the new-window decision, which always refuses it.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_window), options.title.c_str());
  gtk_window_set_role(GTK_WINDOW(m_window), m_label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(m_window), options.inner_size.width,
                              options.inner_size.height);
  if (options.min_inner_size) {
    // Zeroed because only the minimum fields are filled in; GDK_HINT_MIN_SIZE tells GTK to read
    // just those.
    GdkGeometry hints{};
    hints.min_width = options.min_inner_size->width;
    hints.min_height = options.min_inner_size->height;
    gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (options.position) {
    gtk_window_move(GTK_WINDOW(m_window), options.position->x, options.position->y);
  } else {
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
  }
  // Window and view paint their backgrounds separately, so the colour is given to both.
  if (options.background) {
    paint_window_background(m_window, *options.background);
    GdkRGBA rgba = to_gdk(*options.background);
    webkit_web_view_set_background_color(m_view, &rgba);
  }
  // The web view sits in a box so the application menu can go above it.
  m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(m_box), GTK_WIDGET(m_view), TRUE, TRUE, 0);
  // Only a prepared view comes with a reference to give back. A newly made one has a floating
  // reference, which the box took over when it was packed.
  if (prepared != nullptr) g_object_unref(prepared);  // the box holds it now
  gtk_container_add(GTK_CONTAINER(m_window), m_box);
  // The keyboard focus starts in the page, and comes back to it when the
  // window is active again, never on the box around it, which a screen reader
  // reads as an unnamed container.
  gtk_widget_set_can_focus(m_box, FALSE);
  gtk_window_set_focus(GTK_WINDOW(m_window), GTK_WIDGET(m_view));

  g_signal_connect(m_window, "delete-event", G_CALLBACK(Signals::on_delete), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(Signals::on_destroy), this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(Signals::on_configure), this);
  g_signal_connect(m_window, "window-state-event", G_CALLBACK(Signals::on_window_state), this);
  g_signal_connect(m_window, "focus-in-event", G_CALLBACK(Signals::on_focus), this);
  g_signal_connect(m_window, "focus-out-event", G_CALLBACK(Signals::on_focus), this);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(Signals::on_decide_policy), this);
  g_signal_connect(m_view, "create", G_CALLBACK(Signals::on_create), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(Signals::on_load_changed), this);
  g_signal_connect(m_view, "notify::title", G_CALLBACK(Signals::on_title_changed), this);
  g_signal_connect(m_view, "context-menu", G_CALLBACK(Signals::on_context_menu), this);
  g_signal_connect(m_view, "script-dialog", G_CALLBACK(Signals::on_script_dialog), this);
  g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(Signals::on_web_process_terminated),
                   this);

  // Last, so that the first policy decision and load signals of this address already find the
  // handlers connected.
  webkit_web_view_load_uri(m_view, options.url.c_str());
}

// When GTK destroyed the window first, m_window is null and nothing is left to do. Otherwise the
// handlers must go before gtk_widget_destroy, or on_destroy would have the App delete this object
// a second time.
Window::~Window() {
  if (m_window != nullptr) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_view != nullptr) g_signal_handlers_disconnect_by_data(m_view, this);
    gtk_widget_destroy(m_window);
  }
}

void Window::show() {
  if (m_window == nullptr) return;
  // The box and the view are created hidden, so showing the window alone would leave it empty.
  gtk_widget_show_all(m_window);
  gtk_window_present(GTK_WINDOW(m_window));
}

void Window::hide() {
  if (m_window != nullptr) gtk_widget_hide(m_window);
}

void Window::focus() {
  // Presenting also brings up a window that was hidden, not just one behind others.
  if (m_window != nullptr) gtk_window_present(GTK_WINDOW(m_window));
}

void Window::minimise() {
  if (m_window != nullptr) gtk_window_iconify(GTK_WINDOW(m_window));
}

void Window::unminimise() {
  if (m_window != nullptr) gtk_window_deiconify(GTK_WINDOW(m_window));
}

bool Window::is_visible() const {
  return m_window != nullptr && gtk_widget_get_visible(m_window);
}

// Takes the same path as the title bar's button: on_delete runs and a listener may prevent it. The
// caller cannot count on the window being gone afterwards.
void Window::request_close() {
  if (m_window != nullptr) gtk_window_close(GTK_WINDOW(m_window));
}

// Empty until the window is realized. Unlike m_last, this is the current rectangle, also when
// maximised.
std::optional<Rect> Window::logical_geometry() const {
  if (m_window == nullptr || !gtk_widget_get_realized(m_window)) return std::nullopt;
  // GTK 3 reports application pixels, which are the logical ones already.
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(m_window), &w, &h);
  return Rect{x, y, w, h};
}

void Window::add_event_listener(std::function<void(Window&, WindowEvent&)> listener) {
  m_listeners.push_back(std::move(listener));
}

void Window::reload() {
  if (m_view == nullptr) return;
  // The ordinary reload is used for a live page, and also for a dead one whose address could not
  // be saved.
  if (!m_page_dead || m_dead_uri.empty()) {
    webkit_web_view_reload(m_view);
    return;
  }
  // A reload after the web process ended goes out without the session
  // cookie; a fresh load of the same address, like the window's first one,
  // carries it.
  m_page_dead = false;
  const std::string again = m_dead_uri;
  webkit_web_view_load_uri(m_view, again.c_str());
}

// Fire and forget: with no callback, neither the result nor an error is reported. The length is
// passed along because a string_view need not end in NUL.
void Window::evaluate_script(std::string_view script) {
  if (m_view == nullptr) return;
  webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Carries the callback across the asynchronous call. It is allocated per call and passed as a raw
// pointer; the completion function takes it into a unique_ptr, which frees it once finish returns.
struct Evaluation {
  std::function<void(Result<std::string>)> done;
};

// The script's value as text, or the engine's error.
void finish(Evaluation& job, JSCValue* value, GError* error) {
  // A null value marks failure, with or without an error set. Each path calls done exactly once.
  if (value == nullptr) {
    std::string text = error != nullptr ? error->message : "script failed";
    if (error != nullptr) g_error_free(error);
    job.done(fail(std::move(text)));
    return;
  }
  // The result is always text, so a script yielding the number 42 delivers "42". The string is
  // allocated by the engine and is copied before it is freed.
  char* text = jsc_value_to_string(value);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(value);
  job.done(std::move(out));
}

void evaluation_finished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> job(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  finish(*job, value, error);
}

// Differs from evaluation_finished only in the finish function, which has to match the
// asynchronous call that was started.
void call_finished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> job(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  finish(*job, value, error);
}

}  // namespace

// The text runs as the body of an async function, so it can use await and must return its value;
// done then gets the settled result. With the view gone, done is not called.
void Window::call_script(std::string_view body, std::function<void(Result<std::string>)> done) {
  if (m_view == nullptr) return;
  webkit_web_view_call_async_javascript_function(m_view, body.data(), static_cast<gssize>(body.size()),
                                                 nullptr, nullptr, nullptr, nullptr, call_finished,
                                                 new Evaluation{std::move(done)});
}

// Unlike call_script, this evaluates plain script text and delivers the value of its last
// expression. Here too, done is not called once the view is gone.
void Window::evaluate_script(std::string_view script,
                             std::function<void(Result<std::string>)> done) {
  if (m_view == nullptr) return;
  // The web view holds a reference of its own while the script runs.
  webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, evaluation_finished,
                                      new Evaluation{std::move(done)});
}

}  // namespace vantrel::platform
