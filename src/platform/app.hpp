#pragma once

// The application object: GTK set-up, the main loop, run events, windows by
// label on one shared web context, and the exit sequence. The loop's own
// thread is the main thread; exit() may be called from any thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.hpp"
#include "platform/window_state.hpp"
#include "util/result.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace vantrel {
struct ApplicationContext;
}

namespace vantrel::platform {

enum class RunEvent { exit_requested, exit };

struct AppHooks {
  // Runs once on the main thread when the loop is ready; an error ends the
  // process with status 101.
  std::function<Status()> setup;
  // Every run event, on the main thread. Exit runs after the loop has ended,
  // with the windows already hidden; the process ends when it returns.
  std::function<void(RunEvent)> on_run_event;
  // The X connection broke (a logout, a display server that ended): runs on
  // the thread that noticed, with GTK unusable, so it calls nothing of GTK,
  // GDK or WebKit and hands nothing to the main thread. The process ends with
  // the status it returns.
  std::function<int()> on_display_lost;
  // Every event of every window, on the main thread.
  std::function<void(Window&, WindowEvent&)> on_window_event;
  // Every new window before it is shown: where the application menu goes in.
  std::function<void(Window&)> on_window_created;
  // Labels whose geometry is restored at creation and saved as it changes.
  std::function<bool(std::string_view label)> window_state_filter;
};

// Main thread: the work area of every monitor, in logical pixels.
std::vector<Rect> monitor_work_areas();

class App {
 public:
  static App& get();

  // Main thread, once: opens the display and the shared web context. Fails
  // when there is no display.
  Status init(const ApplicationContext& context, AppHooks hooks);

  // Runs the main loop, then the exit sequence, then ends the process with
  // the status given to exit().
  [[noreturn]] void run();

  // Any thread: ask the loop to end with this status. The first call wins.
  void exit(int code);

  // The way out when the display connection broke: runs on_display_lost and
  // ends the process. Not for other callers.
  [[noreturn]] void display_lost();

  // Main thread: one more handler for every window event, after the hooks'.
  void add_window_event_listener(std::function<void(Window&, WindowEvent&)> listener);

  // Main thread: called for every new window before it is shown, after the
  // hooks' on_window_created.
  void add_window_created_listener(std::function<void(Window&)> listener);

  // Main thread. Labels are unique; a taken label is an error.
  Result<Window*> create_window(WindowOptions options);
  Window* window(std::string_view label);
  std::vector<Window*> windows();
  void hide_all_windows();

  WebKitWebContext* web_context() const { return m_context; }

  // Main thread, after init: starts the web process of the first window
  // now, so that it starts while the rest of the start-up runs. A view
  // starts its process only with a load, so the view made here loads the
  // empty page, which no window ever reports. The next window not
  // controlled by automation takes the view.
  void prepare_first_view();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

 private:
  App() = default;
  friend class Window;
  friend struct Window::Signals;

  void dispatch(Window& window, WindowEvent event, bool* prevent = nullptr);
  void window_destroyed(Window& window);
  void remember(const Window& window);
  void save_window_states();
  // The prepared view (the caller owns its reference) or null.
  WebKitWebView* take_prepared_view();

  AppHooks m_hooks;
  std::vector<std::function<void(Window&, WindowEvent&)>> m_listeners;
  std::vector<std::function<void(Window&)>> m_created_listeners;
  WebKitWebContext* m_context = nullptr;
  WebKitWebView* m_prepared_view = nullptr;  // owned until a window takes it
  std::map<std::string, std::unique_ptr<Window>, std::less<>> m_windows;
  std::filesystem::path m_state_file;
  WindowStates m_states;
  std::atomic<int> m_exit_code{0};
  std::atomic<bool> m_exit_asked{false};
};

}  // namespace vantrel::platform
