#pragma once

// The web view's context menu in the app. Main thread only.

typedef struct _WebKitContextMenu WebKitContextMenu;

namespace vantrel::platform {

// Keeps what edits, copies and spells (cut, copy, paste, select all, copy the
// link, spelling guesses, input methods, media controls) and drops the
// browser's own items: back, forward, stop and reload, opening in a new
// window, downloads and saves that bypass the app's own file dialogs, the
// inspector and rich-text formatting. Separators left at an end or beside
// each other go too. Returns whether anything is left to show.
bool trim_context_menu(WebKitContextMenu* menu);

}  // namespace vantrel::platform
