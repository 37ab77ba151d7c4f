#pragma once

// A native window holding one web view, known to the App by its label. Every
// member runs on the main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"
#include "util/result.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace vantrel::platform {

// What a view made ahead of its window loads to start its web process.
inline constexpr const char* k_placeholder_uri = "about:blank";

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  std::optional<Position> position;
  std::optional<Rgba> background;
  // Injected at document start in the top frame, before any script of the page.
  std::vector<std::string> top_frame_scripts;
  // Extra engine switches; the web view of this platform takes none, so they
  // are only carried.
  std::string additional_browser_args;
  // Asked before each navigation of any frame, with whether the user started
  // it (a click or key); false refuses it.
  std::function<bool(const std::string& url, bool user_started)> on_navigation;
  // Told of every page request for a new window; the request is always
  // refused, so the page gets no window object of its own.
  std::function<void(const std::string& url, bool user_started)> on_new_window;
  // Only for a window handed to a WebDriver session (see automation.hpp).
  bool controlled_by_automation = false;
};

enum class WindowEventKind {
  close_requested,
  destroyed,
  moved,
  resized,
  focused,
  page_loaded,
  // The page's web process ended by itself (a crash or the memory limit); the
  // view shows nothing live until it is reloaded.
  web_process_ended,
};

struct WindowEvent {
  explicit WindowEvent(WindowEventKind k) : kind(k) {}
  WindowEventKind kind;
  bool focused = false;        // for focused: gained (true) or lost
  std::string url;             // for page_loaded: the address the main frame shows
  std::string reason;          // for web_process_ended: "crashed" or "ran out of memory"
  bool prevent_close = false;  // a handler of close_requested sets it to keep the window
};

class App;

class Window {
 public:
  const std::string& label() const { return m_label; }

  void show();
  void hide();
  void focus();
  void minimise();
  void unminimise();
  bool is_visible() const;
  bool has_focus() const { return m_focused; }
  // As if the user closed it: the close request goes through the handlers.
  void request_close();
  // Reloads the page from the shell side, so it works on a page whose web
  // process is gone (a script in that page would never run).
  void reload();
  // Whether the page's web process ended and nothing was loaded since.
  bool page_dead() const { return m_page_dead; }
  // Runs script in the page's main world; the result is not read.
  void evaluate_script(std::string_view script);
  // The same, handing the result as text to done on the main thread later;
  // done may run after the window is gone (with an error), so it must not
  // hold the window.
  void evaluate_script(std::string_view script, std::function<void(Result<std::string>)> done);
  // Runs `body` as the body of an async function in the page's main world;
  // done gets its value as text, or the reason it failed or was rejected.
  void call_script(std::string_view body, std::function<void(Result<std::string>)> done);
  const std::string& additional_browser_args() const { return m_browser_args; }
  // Outer frame position and inner size in logical pixels; nothing while the
  // window is not realised.
  std::optional<Rect> logical_geometry() const;
  // One more handler for this window's events alone, after the app-wide ones.
  void add_event_listener(std::function<void(Window&, WindowEvent&)> listener);

  GtkWidget* native() const { return m_window; }
  // Vertical box holding the web view; a menu bar is packed at its start.
  GtkWidget* content_box() const { return m_box; }
  WebKitWebView* web_view() const { return m_view; }

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

 private:
  friend class App;
  Window(App& app, WindowOptions options);

  App& m_app;
  std::string m_label;
  std::string m_browser_args;
  std::string m_fallback_title;  // the title while the page has none
  GtkWidget* m_window = nullptr;
  GtkWidget* m_box = nullptr;
  WebKitWebView* m_view = nullptr;
  std::function<bool(const std::string&, bool)> m_on_navigation;
  std::function<void(const std::string&, bool)> m_on_new_window;
  std::vector<std::function<void(Window&, WindowEvent&)>> m_listeners;
  Rect m_last{};          // last normal (not maximised) geometry seen
  bool m_focused = false;
  bool m_maximized = false;
  bool m_fullscreen = false;
  bool m_page_dead = false;
  // A prepared view's empty page may still report its load: until the
  // window's own load starts, the empty page is no page of the window.
  bool m_placeholder = false;
  std::string m_dead_uri;  // what the page showed when its process ended

  struct Signals;
  friend struct Signals;
};

}  // namespace vantrel::platform
