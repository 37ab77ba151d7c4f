/*
 * Shows a page's script dialog as a modal GTK dialog and returns before it is answered. The
 * response handler stores the answer in the WebKit dialog and destroys the native one; the destroy
 * handler then releases the page and frees the shared state. Closing through destroy in every case
 * gives one cleanup path, answered or not.
 */
#include "platform/script_dialog.hpp"

namespace vantrel::platform {
namespace {

// One per open dialog, handed to both signal handlers and deleted in on_destroy. It holds a
// reference on the WebKit dialog; the entry belongs to the native dialog's widget tree.
struct PendingScriptDialog {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;  // a prompt's answer, else null
};

void on_script_dialog_response(GtkDialog* native, gint response, gpointer data) {
  auto* pending = static_cast<PendingScriptDialog*>(data);
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(pending->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(pending->dialog, ok ? TRUE : FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left unset, the page's prompt() gets null: cancelled.
      if (ok)
        webkit_script_dialog_prompt_set_text(pending->dialog,
                                             gtk_entry_get_text(GTK_ENTRY(pending->entry)));
      break;
    default:
      break;
  }
  // Runs on_destroy, which deletes pending, so neither pending nor the entry may be used after
  // this. The entry's text has to be read before it.
  gtk_widget_destroy(GTK_WIDGET(native));
}

// Also when the dialog goes with its window unanswered: the page must not
// wait on for ever.
void on_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingScriptDialog*>(data);
  webkit_script_dialog_close(pending->dialog);
  webkit_script_dialog_unref(pending->dialog);
  delete pending;
}

}  // namespace

bool show_script_dialog(GtkWindow* owner, WebKitScriptDialog* dialog) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Returning before anything is created or referenced leaves the question wholly to the engine.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return false;
  const bool asks = type != WEBKIT_SCRIPT_DIALOG_ALERT;

  // The message is passed through "%s" because it is page text: a percent sign in it must not be
  // read as a format.
  GtkWidget* native = gtk_message_dialog_new(
      owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(dialog));
  const char* title = owner != nullptr ? gtk_window_get_title(owner) : nullptr;
  gtk_window_set_title(GTK_WINDOW(native), title != nullptr ? title : "");
  if (asks) gtk_dialog_add_button(GTK_DIALOG(native), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(native), "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(native), GTK_RESPONSE_OK);

  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 48);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(native));
    gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
  }

  // The added reference keeps the WebKit dialog alive after this function returns, until
  // on_destroy gives it back.
  auto* pending = new PendingScriptDialog{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect(native, "response", G_CALLBACK(on_script_dialog_response), pending);
  g_signal_connect(native, "destroy", G_CALLBACK(on_destroy), pending);
  gtk_widget_show_all(native);
  if (entry != nullptr) gtk_widget_grab_focus(entry);
  gtk_window_present(GTK_WINDOW(native));
  return true;
}

}  // namespace vantrel::platform
