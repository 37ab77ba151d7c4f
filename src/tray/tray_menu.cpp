/*
 * Turns the entries computed for a tray state into GTK widgets and routes a click back to the
 * handler with the item's id. Each clickable item carries its own heap-allocated target, which GTK
 * hands to the callback and releases with the signal connection. The returned pointer owns the
 * menu, and the menu owns its items.
 */
#include "tray/tray_menu.hpp"

#include <gtk/gtk.h>

#include <string>

#include "tray/tray_menu_model.hpp"

namespace vantrel {

namespace {

// Travels with the item's signal and is freed with it.
struct ItemTarget {
  // Shared, so the handler outlives the caller's copy for as long as an item can still fire.
  std::shared_ptr<const TrayMenuHandler> handler;
  std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* target = static_cast<const ItemTarget*>(data);
  // Both a null pointer and an empty function are accepted; the click then does nothing.
  if (target->handler && *target->handler) (*target->handler)(target->id);
}

void free_item_target(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

}  // namespace

void GtkMenuUnref::operator()(GtkMenu* menu) const { g_object_unref(menu); }

Result<TrayMenuPtr> build_tray_menu(const TrayState& state,
                                    std::shared_ptr<const TrayMenuHandler> handler) {
  GtkWidget* widget = gtk_menu_new();
  if (widget == nullptr) return fail("cannot create the tray menu");
  // Owning the reference from the start drops every item with the menu on failure.
  TrayMenuPtr menu(GTK_MENU(g_object_ref_sink(widget)));
  for (const TrayMenuEntry& entry : tray_menu_entries(state)) {
    GtkWidget* item = entry.separator ? gtk_separator_menu_item_new()
                                      : gtk_menu_item_new_with_label(entry.text.c_str());
    if (item == nullptr) return fail("cannot create a tray menu item");
    if (!entry.separator) {
      gtk_widget_set_name(item, entry.id.c_str());
      gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
      // The closure takes over the new ItemTarget; free_item_target deletes it when the item is
      // destroyed or the signal is disconnected.
      g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate),
                            new ItemTarget{handler, entry.id}, free_item_target,
                            static_cast<GConnectFlags>(0));
    }
    // GTK 3 widgets start hidden, so each item has to be shown itself.
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), item);
  }
  return menu;
}

}  // namespace vantrel
