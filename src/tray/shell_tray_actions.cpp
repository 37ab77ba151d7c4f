#include "tray/shell_tray_actions.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>

#include "platform/app.hpp"
#include "platform/main_thread.hpp"
#include "window/app_flags.hpp"
#include "window/main_window.hpp"

namespace vantrel {

namespace {

bool names_dark_theme(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto ends_with = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends_with("-dark") || ends_with(":dark");
}

// The poll reads the theme on a worker every cycle, so it is kept in an
// atomic that the main thread refreshes when the settings change or a window
// maps (which is how a new or re-shown main window shows up).
class ShellTrayActions final : public TrayActions {
 public:
  ShellTrayActions() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings != nullptr) {
      g_signal_connect_swapped(settings, "notify::gtk-theme-name", G_CALLBACK(refresh_cb), this);
      g_signal_connect_swapped(settings, "notify::gtk-application-prefer-dark-theme",
                               G_CALLBACK(refresh_cb), this);
    }
    const guint map = g_signal_lookup("map", GTK_TYPE_WINDOW);
    if (map != 0) g_signal_add_emission_hook(map, 0, map_hook, this, nullptr);
    refresh();
  }

  // Lives as long as the process: the signal connections point at it.
  ~ShellTrayActions() override = default;

  void show_main_window(std::optional<std::string> route) override {
    vantrel::show_main_window(std::move(route));
  }

  void quit() override {
    set_app_quitting();
    platform::App::get().exit(0);
  }

  TrayTheme main_window_theme() override { return m_theme.load(); }

 private:
  static void refresh_cb(gpointer self) { static_cast<ShellTrayActions*>(self)->refresh(); }

  static gboolean map_hook(GSignalInvocationHint*, guint, const GValue*, gpointer self) {
    static_cast<ShellTrayActions*>(self)->refresh();
    return TRUE;  // stay installed
  }

  void refresh() { m_theme.store(vantrel::main_window_theme()); }

  std::atomic<TrayTheme> m_theme{TrayTheme::Dark};
};

}  // namespace

TrayTheme main_window_theme() {
  if (platform::App::get().window(k_main_window_label) == nullptr) return TrayTheme::Dark;
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return TrayTheme::Dark;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &name, nullptr);
  const bool dark = prefer_dark || (name != nullptr && names_dark_theme(name));
  g_free(name);
  return dark ? TrayTheme::Dark : TrayTheme::Light;
}

std::shared_ptr<TrayActions> shell_tray_actions() {
  // Never freed: GTK signal handlers and the emission hook keep pointing at it.
  static auto* actions = new std::shared_ptr<TrayActions>(std::make_shared<ShellTrayActions>());
  return *actions;
}

}  // namespace vantrel
