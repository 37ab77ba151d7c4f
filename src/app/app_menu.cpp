/*
 * Describes the menu as plain data and turns a chosen item's id into an action on one window.
 * Items of kind own carry an id that on_menu_command receives; standard items carry a StandardItem
 * and no id, so they have no branch there. install_app_menu builds the description once and
 * attaches it to each window as that window is created, so windows that already exist get no menu
 * from it.
 */
#include "app/app_menu.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <memory>

#include "platform/app.hpp"
#include "util/log.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

using platform::MenuItem;
using platform::StandardItem;

MenuItem own(std::string id, std::string label, std::string accelerator = {}) {
  MenuItem item;
  item.kind = MenuItem::Kind::own;
  item.id = std::move(id);
  item.label = std::move(label);
  item.accelerator = std::move(accelerator);
  return item;
}

MenuItem standard(StandardItem which, std::string label) {
  MenuItem item;
  item.kind = MenuItem::Kind::standard;
  item.standard = which;
  item.label = std::move(label);
  return item;
}

MenuItem separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::separator;
  return item;
}

// These ids must match the ones given to own() in build_app_menu. An own item whose id is neither
// here nor handled by name in on_menu_command does nothing when chosen.
constexpr std::array<std::string_view, 5> k_page_commands{
    "open-about", "check-updates", "new-project", "open-folder", "toggle-mission-control"};

bool is_page_command(std::string_view id) {
  for (auto c : k_page_commands)
    if (c == id) return true;
  return false;
}

// Null when no window has the focus and there is no main window either, so the caller must check.
platform::Window* command_target() {
  platform::App& app = platform::App::get();
  for (platform::Window* w : app.windows())
    if (w->has_focus()) return w;
  return app.window(k_main_window_label);
}

// The script's outcome arrives later in the callback, which captures nothing and so does not
// depend on the window still existing. Only a failure is logged; the returned value is dropped.
void run_script(platform::Window& window, const std::string& script) {
  window.evaluate_script(script, [](Result<std::string> done) {
    if (!done) log_fmt("menu command failed: {}", done.error());
  });
}

}  // namespace

// An item without an accelerator leaves that field empty. An underscore in a label marks the
// mnemonic letter in the GTK manner: "Cu_t" underlines the t.
platform::Menu build_app_menu() {
  platform::Menu menu;
  menu.submenus.push_back({"Vantrel",
                           {own("open-about", "About Vantrel"),
                            own("check-updates", "Check for Updates\u2026"), separator(),
                            standard(StandardItem::quit, "Quit Vantrel")}});
  menu.submenus.push_back({"File",
                           {own("new-project", "New Project\u2026", "<Primary><Shift>n"),
                            own("open-folder", "Open Folder\u2026", "<Primary>o")}});
  menu.submenus.push_back({"Edit",
                           {standard(StandardItem::undo, "Undo"),
                            standard(StandardItem::redo, "Redo"), separator(),
                            standard(StandardItem::cut, "Cu_t"),
                            standard(StandardItem::copy, "_Copy"),
                            standard(StandardItem::paste, "_Paste"),
                            standard(StandardItem::select_all, "Select _All")}});
  menu.submenus.push_back({"View",
                           {own("toggle-mission-control", "Agents", "<Primary>m"), separator(),
                            own("reload", "Reload", "<Primary>r"), separator(),
                            standard(StandardItem::fullscreen, "Toggle Full Screen")}});
  menu.submenus.push_back({"Window",
                           {own("minimize", "Minimize", "<Alt><Primary>m"),
                            standard(StandardItem::maximize, "Zoom"), separator(),
                            standard(StandardItem::close_window, "C_lose Window")}});
  return menu;
}

// Both strings go through a JSON dump, which adds the quotes and escapes the content, so an id
// such as a"b arrives as "a\"b" and cannot end the literal early. The doubled braces are fmt's way
// of writing single ones.
std::string page_command_script(std::string_view id) {
  return fmt::format("window.dispatchEvent(new CustomEvent({}, {{ detail: {} }}));",
                     nlohmann::json(std::string(k_shell_command_event)).dump(),
                     nlohmann::json(std::string(id)).dump());
}

void on_menu_command(const std::string& id) {
  platform::Window* target = command_target();
  if (target == nullptr) return;
  if (id == "reload") {
    // From the shell side: a page whose web process died runs no script.
    target->reload();
  } else if (id == "minimize") {
    target->minimise();
  } else if (is_page_command(id)) {
    // An id that matches none of the branches is ignored without a log line.
    run_script(*target, page_command_script(id));
  }
}

Status install_app_menu() {
  // Shared with the listener's closure, because the menu is still needed for windows created long
  // after this function has returned.
  auto menu = std::make_shared<platform::Menu>(build_app_menu());
  platform::App::get().add_window_created_listener([menu](platform::Window& window) {
    if (auto attached = platform::attach_menu(window, *menu, on_menu_command); !attached)
      log_fmt("no menu in window {}: {}", window.label(), attached.error());
  });
  return {};
}

}  // namespace vantrel
