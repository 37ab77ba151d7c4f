#pragma once

// Which native commands a page may call by name. The shell has no command
// channel: every window shows the loopback origin, which is never a local
// page, and no remote origin holds a grant, so every request is refused.
// The decision is kept as code so that this stays checkable.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct CommandGrant {
  std::string command;                       // "plugin:window|title"
  std::vector<std::string> window_patterns;  // globs over window labels
  bool local_only = true;
};

struct PermissionTables {
  // Local-page grants; empty in this build because no page is local.
  std::vector<CommandGrant> granted;
  // Remote-origin grants: none.
  std::vector<CommandGrant> remote_granted;
};

PermissionTables build_permission_tables();

// A page is local only when it is served by a custom scheme of the window
// layer; this shell registers none, so http pages are always remote.
bool is_local_page(std::string_view page_url);

bool allow_native_command(const PermissionTables& tables, std::string_view page_url,
                          std::string_view window_label, std::string_view command);

}  // namespace vantrel
