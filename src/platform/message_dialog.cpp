/*
 * Shows a warning dialog without blocking and reports the chosen button through a callback.
 * show_message_dialog stores the callback in a record tied to the response signal and returns at
 * once; on_message_response later closes the dialog and runs it. Like other GTK code, it belongs
 * on the main thread.
 */
#include "platform/message_dialog.hpp"

#include <gtk/gtk.h>

#include "platform/window.hpp"

namespace vantrel::platform {
namespace {

struct PendingMessage {
  std::function<void(int)> chosen;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  // Taken out first: destroying the dialog frees the pending record.
  auto chosen = std::move(static_cast<PendingMessage*>(data)->chosen);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Button ids start at 0, while GTK's own responses are negative: closing the window gives
  // GTK_RESPONSE_DELETE_EVENT, -4, which is passed on as -1.
  if (chosen) chosen(response >= 0 ? response : -1);
}

void free_pending(gpointer data, GClosure*) { delete static_cast<PendingMessage*>(data); }

}  // namespace

void show_message_dialog(Window* parent, MessageDialog d) {
  GtkWindow* owner = parent != nullptr && parent->native() != nullptr
                         ? GTK_WINDOW(parent->native())
                         : nullptr;
  // The text goes in as an argument to "%s", so a percent sign in it is not read as a format
  // directive.
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                             d.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
  if (!d.secondary.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             d.secondary.c_str());
  // The index doubles as the response id, so three buttons answer 0, 1 and 2. The first is the
  // default.
  for (size_t i = 0; i < d.buttons.size(); ++i)
    gtk_dialog_add_button(GTK_DIALOG(dialog), d.buttons[i].c_str(), static_cast<gint>(i));
  if (!d.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  // The record goes with the handler, also when the dialog is destroyed with
  // its parent and never answers.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response),
                        new PendingMessage{std::move(d.chosen)}, free_pending, GConnectFlags{});
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace vantrel::platform
