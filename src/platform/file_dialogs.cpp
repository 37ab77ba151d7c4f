/*
 * Turns GTK's asynchronous file chooser into a blocking call for worker threads. run_dialog builds
 * and shows the dialog on the main thread, then waits on a promise that on_response fulfils there
 * when the user answers. Two waits follow each other: one until the dialog is shown, one until it
 * is answered. On the main thread the second would block the very loop that delivers the response.
 */
#include "platform/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <stdexcept>

#include "platform/app.hpp"
#include "platform/file_location.hpp"
#include "platform/main_thread.hpp"

namespace vantrel::platform {
namespace {

using Answer = Result<std::optional<std::string>>;

struct PendingDialog {
  std::promise<Answer> answer;
};

// Takes back ownership of the record released in run_dialog, so it is freed on return. Any
// response but accept counts as a cancel and gives an empty optional, not an error.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  if (response != GTK_RESPONSE_ACCEPT) {
    pending->answer.set_value(std::optional<std::string>{});
  } else {
    char* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog));
    std::string location = uri != nullptr ? uri : "";
    g_free(uri);
    auto path = location_to_path(location);
    if (path) {
      pending->answer.set_value(std::optional<std::string>(std::move(*path)));
    } else {
      pending->answer.set_value(Answer(fail(path.error())));
    }
  }
  // Drops the reference that gtk_file_chooser_native_new gave to run_dialog.
  g_object_unref(dialog);
}

// The focused window, else "main": the dialog stays on top of it.
GtkWindow* dialog_parent() {
  App& app = App::get();
  Window* parent = nullptr;
  for (Window* w : app.windows())
    if (w->has_focus()) parent = w;
  if (parent == nullptr) parent = app.window("main");
  return parent != nullptr && parent->native() != nullptr ? GTK_WINDOW(parent->native()) : nullptr;
}

Answer run_dialog(GtkFileChooserAction action, std::string title, std::string preset_name) {
  auto pending = std::make_unique<PendingDialog>();
  auto future = pending->answer.get_future();
  // Capturing pending by reference works because run_dialog waits on shown before it returns.
  auto shown = call_on_main([&pending, action, title, preset_name] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), dialog_parent(), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, preset_name.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // From here the signal handler owns the record. If the job is refused instead, this line never
    // runs and run_dialog's unique_ptr still frees it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  if (auto posted = shown.get(); !posted) throw std::runtime_error(posted.error());
  return future.get();
}

}  // namespace

Answer run_save_dialog(std::string_view suggested_name) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, {}, std::string(suggested_name));
}

Answer run_folder_dialog(std::string_view title) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, std::string(title), {});
}

}  // namespace vantrel::platform
