/*
 * Builds a GTK menu bar from plain menu data and routes each activation. attach_menu checks all
 * accelerators, then creates the items and gives each one that can be activated its own heap
 * record, freed together with its signal connection. The application's items call the shared
 * on_command with their id, while standard items look up their window by label and act on it or on
 * its web view.
 */
#include "platform/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/app.hpp"
#include "platform/main_thread.hpp"

namespace vantrel::platform {
namespace {

// Each record shares one callback, which therefore lives until the last item's connection is gone,
// well after attach_menu has returned.
struct OwnAction {
  std::string id;
  std::shared_ptr<std::function<void(const std::string&)>> on_command;
};

struct StandardAction {
  std::string label;  // the window's label: the window may be gone by then
  StandardItem item;
};

void run_own(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<OwnAction*>(data);
  (*action->on_command)(action->id);
}

void run_editing(WebKitWebView* view, const char* command) {
  if (view != nullptr) webkit_web_view_execute_editing_command(view, command);
}

void run_standard(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<StandardAction*>(data);
  App& app = App::get();
  // Handled before the window lookup, so quitting works even when the labelled window no longer
  // exists.
  if (action->item == StandardItem::quit) {
    app.exit(0);
    return;
  }
  Window* window = app.window(action->label);
  if (window == nullptr || window->native() == nullptr) return;
  GtkWindow* native = GTK_WINDOW(window->native());
  GdkWindow* gdk = gtk_widget_get_window(window->native());
  // An unrealized widget has no GdkWindow. The state is then empty, and the toggles below choose
  // to enter fullscreen or maximize.
  const GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
  switch (action->item) {
    case StandardItem::undo: run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_UNDO); break;
    case StandardItem::redo: run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_REDO); break;
    case StandardItem::cut: run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_CUT); break;
    case StandardItem::copy: run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_COPY); break;
    case StandardItem::paste: run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_PASTE); break;
    case StandardItem::select_all:
      run_editing(window->web_view(), WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case StandardItem::fullscreen:
      if ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        gtk_window_unfullscreen(native);
      } else {
        gtk_window_fullscreen(native);
      }
      break;
    case StandardItem::maximize:
      if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        gtk_window_unmaximize(native);
      } else {
        gtk_window_maximize(native);
      }
      break;
    case StandardItem::close_window: window->request_close(); break;
    // Already handled above; listed so that the switch names every StandardItem.
    case StandardItem::quit: break;
  }
}

// GLib calls this when the connection is destroyed, normally along with the menu item. T must be
// the type allocated for that connection, since the pointer arrives untyped.
template <class T>
void free_action(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

}  // namespace

Status attach_menu(Window& window, const Menu& menu,
                   std::function<void(const std::string& id)> on_command) {
  VANTREL_ASSERT_MAIN_THREAD();
  if (window.native() == nullptr || window.content_box() == nullptr)
    return fail("the window has no place for a menu");
  // Parse every accelerator first, so a bad one attaches nothing.
  for (const auto& sub : menu.submenus) {
    for (const auto& item : sub.items) {
      if (item.accelerator.empty()) continue;
      guint key = 0;
      GdkModifierType mods{};
      gtk_accelerator_parse(item.accelerator.c_str(), &key, &mods);
      // GTK reports an accelerator it cannot parse by setting the key to 0. Nothing has been
      // created yet, so returning here leaves nothing to undo.
      if (key == 0) return fail("cannot read the accelerator " + item.accelerator);
    }
  }
  auto handler = std::make_shared<std::function<void(const std::string&)>>(std::move(on_command));
  GtkAccelGroup* accels = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window.native()), accels);
  GtkWidget* bar = gtk_menu_bar_new();
  // The bar stands on the window's dark background: the theme's dark menu
  // text was all but unreadable there.
  GtkCssProvider* light_text = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      light_text, "menuitem { color: #d9dce1; } menuitem:hover { color: #ffffff; }", -1, nullptr);
  for (const auto& sub : menu.submenus) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(sub.label.c_str());
    // A provider added to a style context affects that widget alone, so it is added to each
    // top-level entry, and the items in the drop-down lists keep the theme's colours.
    gtk_style_context_add_provider(gtk_widget_get_style_context(top),
                                   GTK_STYLE_PROVIDER(light_text),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkWidget* list = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(list), accels);
    for (const auto& item : sub.items) {
      GtkWidget* entry = nullptr;
      if (item.kind == MenuItem::Kind::separator) {
        entry = gtk_separator_menu_item_new();
      } else {
        entry = gtk_menu_item_new_with_mnemonic(item.label.c_str());
        if (item.kind == MenuItem::Kind::own) {
          // The record belongs to the connection from here on; free_action deletes it.
          g_signal_connect_data(entry, "activate", G_CALLBACK(run_own),
                                new OwnAction{item.id, handler}, free_action<OwnAction>,
                                GConnectFlags{});
        } else {
          g_signal_connect_data(entry, "activate", G_CALLBACK(run_standard),
                                new StandardAction{window.label(), item.standard},
                                free_action<StandardAction>, GConnectFlags{});
        }
        // The accelerator emits the same "activate" signal as a click, so both take the same
        // handler. Parsing again cannot fail, because the first pass accepted this string.
        if (!item.accelerator.empty()) {
          guint key = 0;
          GdkModifierType mods{};
          gtk_accelerator_parse(item.accelerator.c_str(), &key, &mods);
          gtk_widget_add_accelerator(entry, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(list), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  // Only the local references are dropped: the window holds its own on the accelerator group, and
  // each style context holds one on the provider.
  g_object_unref(accels);
  g_object_unref(light_text);
  gtk_box_pack_start(GTK_BOX(window.content_box()), bar, FALSE, FALSE, 0);
  return {};
}

}  // namespace vantrel::platform
