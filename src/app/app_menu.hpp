#pragma once

// The application menu and its commands. Two commands act on a window
// (reload, minimise); the rest go to the page as a "vantrel:shell-command"
// DOM event, so the web application decides what they do. Main thread.

#include <string>
#include <string_view>

#include "platform/menu.hpp"
#include "util/result.hpp"

namespace vantrel {

inline constexpr std::string_view k_shell_command_event = "vantrel:shell-command";

// Five submenus: "Vantrel", "File", "Edit", "View", "Window". Standard items
// that mean nothing on this desktop (services, hide, show all, bring all to
// front) are left out.
platform::Menu build_app_menu();

// The command goes to the window that has the focus, else to "main"; with
// neither it is dropped.
void on_menu_command(const std::string& id);

// "window.dispatchEvent(new CustomEvent("vantrel:shell-command", { detail: "<id>" }));"
std::string page_command_script(std::string_view id);

// Builds the menu into every window created from now on; fails when the menu
// cannot be built.
Status install_app_menu();

}  // namespace vantrel
