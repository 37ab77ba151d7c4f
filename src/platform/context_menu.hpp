#pragma once

// The web view's context menu in the app. Main thread only.

#include <string_view>

typedef struct _WebKitContextMenu WebKitContextMenu;

namespace vantrel::platform {

// Keeps what edits, copies and spells (cut, copy, paste, select all, copy the
// link, spelling guesses, input methods, media controls) and drops the
// browser's own items: back, forward, stop and reload, opening in a new
// window, downloads and saves that bypass the app's own file dialogs, the
// inspector and rich-text formatting. Separators left at an end or beside
// each other go too. A link into the app itself (`link` on the origin of
// `page`) keeps no copy of its address either: a loopback address whose port
// changes with every start, which no browser outside the app may open.
// Returns whether anything is left to show.
bool trim_context_menu(WebKitContextMenu* menu, std::string_view link = {},
                       std::string_view page = {});

// Whether both addresses have the same scheme, host and port.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace vantrel::platform
