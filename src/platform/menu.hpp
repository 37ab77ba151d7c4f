#pragma once

// The application menu as plain data, and its realisation as a menu bar with
// accelerators in a window. Items of the application carry an id and report
// it when chosen; standard items act on their window here.

#include <functional>
#include <string>
#include <vector>

#include "platform/window.hpp"

namespace vantrel::platform {

enum class StandardItem {
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  fullscreen,
  maximize,
  close_window,
};

struct MenuItem {
  enum class Kind { own, standard, separator };
  Kind kind = Kind::own;
  std::string id;           // own items
  std::string label;        // "_" before the mnemonic letter
  std::string accelerator;  // GTK syntax ("<Primary>m"); empty for none
  StandardItem standard = StandardItem::quit;
};

struct Submenu {
  std::string label;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

// Main thread: packs a menu bar for the menu at the top of the window, binds
// the accelerators to it, and calls on_command with an own item's id. Fails
// on an accelerator GTK cannot parse; nothing is attached then.
Status attach_menu(Window& window, const Menu& menu,
                   std::function<void(const std::string& id)> on_command);

}  // namespace vantrel::platform
