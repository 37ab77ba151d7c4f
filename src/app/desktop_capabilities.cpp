/*
 * Connects the server's notifier, file dialog and window opener interfaces to the desktop
 * platform, and keeps the process's one window registry and opener. Windows reach the opener by
 * three ways: the server state, a page's own window.open through open_route, and the restoring of
 * remembered windows. The last two look up the installed opener when their posted turn runs, and
 * do nothing if there is none yet.
 */
#include "app/desktop_capabilities.hpp"

#include <mutex>

#include "conversations/conversation_windows.hpp"
#include "conversations/window_list.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/main_thread.hpp"
#include "platform/notifications.hpp"
#include "platform/opener.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "window/window_builder.hpp"

namespace vantrel {
namespace {

class ShellNotifier final : public server::Notifier {
 public:
  std::optional<server::NotifyError> show(std::string_view title, std::string_view body) override {
    auto shown = platform::show_notification("Vantrel", title, body);
    if (shown) return std::nullopt;
    return server::NotifyError{server::NotifyError::Kind::failed, shown.error()};
  }
};

class ShellFileDialogs final : public server::FileDialogs {
 public:
  Result<std::optional<std::string>> save_file(std::string_view suggested_name) override {
    return platform::run_save_dialog(suggested_name);
  }
  Status open_path(std::string_view path) override {
    return platform::open_with_system(lossy_utf8(path));
  }
  Result<std::optional<std::string>> pick_folder(std::string_view title) override {
    return platform::run_folder_dialog(title);
  }
};

// Held only while the two pointers are read or set, never while a window is being opened.
std::mutex g_mutex;
std::shared_ptr<WindowRegistry> g_registry;             // guarded by g_mutex
std::shared_ptr<ConversationWindowOpener> g_opener;     // guarded by g_mutex

// Returns a copy of the pointer, so the opener stays alive for the caller after the lock is
// released, even if another one is installed meanwhile.
std::shared_ptr<ConversationWindowOpener> installed_opener() {
  std::lock_guard lock(g_mutex);
  return g_opener;
}

// The match is exact and case-sensitive; a route of another kind gives nothing, and open_route
// logs and drops it.
std::optional<Spec::Kind> route_kind(std::string_view kind) {
  if (kind == "chat") return Spec::Kind::chat;
  if (kind == "task") return Spec::Kind::task;
  return std::nullopt;
}

// What open_route hands to validate_spec. The position and size stay empty there, as a route names
// only a kind and an id.
struct RouteRequest {
  Spec::Kind kind;
  std::string id;
  std::optional<double> x, y, width, height;
};

// A page's own window.open of "/#/window/{kind}/{id}": the same opener and
// limit as the window endpoint, a turn after the web view's signal.
void open_route(const WindowRoute& route) {
  auto kind = route_kind(route.kind);
  if (!kind) {
    log_fmt("window not opened: {}", k_bad_window_id);
    return;
  }
  // Checked before posting, so a bad id is logged at once and only a valid spec is moved into the
  // later turn.
  auto spec = validate_spec(RouteRequest{*kind, route.id, {}, {}, {}, {}}, k_spec_default_width,
                            k_spec_default_height);
  if (!spec) {
    log_fmt("window not opened: {}", spec.error());
    return;
  }
  platform::post_to_main([spec = std::move(*spec)] {
    auto opener = installed_opener();
    if (!opener) return;
    if (auto opened = opener->open(spec); !opened) log_fmt("window not opened: {}", opened.error());
  });
}

}  // namespace

std::shared_ptr<server::Notifier> make_notifier() { return std::make_shared<ShellNotifier>(); }

std::shared_ptr<server::FileDialogs> make_file_dialogs() {
  return std::make_shared<ShellFileDialogs>();
}

// The home counts only on the first call; later calls get the same registry whatever they pass.
// Creation happens under the lock, so two first callers cannot make two registries.
std::shared_ptr<WindowRegistry> shell_window_registry(const std::filesystem::path& home) {
  std::lock_guard lock(g_mutex);
  if (!g_registry) g_registry = std::make_shared<WindowRegistry>(home / k_window_list_file);
  return g_registry;
}

void install_desktop_capabilities(server::ServerState& state, const std::filesystem::path& home,
                                  const std::string& base_url) {
  // Built before the lock below is taken: shell_window_registry locks g_mutex itself, and a
  // std::mutex locked twice by one thread would deadlock.
  auto opener = std::make_shared<ConversationWindowOpener>(
      ConversationOpenerState{base_url, shell_window_registry(home)});
  {
    std::lock_guard lock(g_mutex);
    g_opener = opener;
  }
  state.notifier = make_notifier();
  state.dialogs = make_file_dialogs();
  // The same object as g_opener, so windows asked for through the server and through a page share
  // one opener and one registry.
  state.window_opener = opener;
  set_detached_window_opener(open_route);
}

void restore_conversation_windows() {
  // A turn after the main page's load signal, so no window is built inside it.
  platform::post_to_main([] {
    auto opener = installed_opener();
    if (!opener) return;
    for (const Spec& spec : load_window_specs(opener->state().registry->file_path())) {
      if (auto opened = opener->open(spec); !opened)
        log_fmt("could not restore a window: {}", opened.error());
    }
  });
}

}  // namespace vantrel
