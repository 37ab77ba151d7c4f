#pragma once

// The save and folder dialogs (GtkFileChooserNative). Each call posts the
// dialog to the main thread, where it runs modelessly inside the normal main
// loop (no nested loop), and blocks its own thread until the user answers.
// Never call these on the main thread.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vantrel::platform {

// The chosen path, nothing when cancelled, or why the answer is no local
// path. Throws when the application is quitting and no dialog can run.
// Saving over an existing file asks the user first.
Result<std::optional<std::string>> run_save_dialog(std::string_view suggested_name);
Result<std::optional<std::string>> run_folder_dialog(std::string_view title);

}  // namespace vantrel::platform
