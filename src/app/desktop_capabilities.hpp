#pragma once

// The desktop's side of the loopback server's optional capabilities:
// notifications, file dialogs and the opener of detached windows.

#include <filesystem>
#include <memory>
#include <string>

#include "server/server_state.hpp"

namespace vantrel {

class WindowRegistry;
class ConversationWindowOpener;

std::shared_ptr<server::Notifier> make_notifier();
std::shared_ptr<server::FileDialogs> make_file_dialogs();

// The one registry of detached windows of this process, over
// "desktop-windows.json" in home; created by the first call.
std::shared_ptr<WindowRegistry> shell_window_registry(const std::filesystem::path& home);

// Main thread, once the server is bound: fills the notifier, the dialogs and
// the window opener, and routes the page's own window.open of a detached
// window through that opener.
void install_desktop_capabilities(server::ServerState& state, const std::filesystem::path& home,
                                  const std::string& base_url);

// Main thread: reopens the remembered detached windows through the installed
// opener, in file order; one that cannot open is logged and skipped.
void restore_conversation_windows();

}  // namespace vantrel
