#pragma once

// The page's alert, confirm and prompt as native dialogs of the app, titled
// like the window they belong to. The engine's own sheet is headed
// "JavaScript - " and the page's loopback address, which a desktop app has
// no business showing.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vantrel::platform {

// Main thread. Whether the dialog was taken (before-unload questions are
// left to the engine). The page waits until the user answers or the owner
// goes, which answers as Cancel would.
bool show_script_dialog(GtkWindow* owner, WebKitScriptDialog* dialog);

}  // namespace vantrel::platform
