/*
 * Decides whether a page may run a named native command: is_local_page picks one of two grant
 * tables, and a grant applies only when its command matches exactly and one of its globs fits the
 * window's label.
 */
#include "context/permissions.hpp"

#include <fnmatch.h>

namespace vantrel {

PermissionTables build_permission_tables() { return {}; }

bool is_local_page(std::string_view) { return false; }

bool allow_native_command(const PermissionTables& tables, std::string_view page_url,
                          std::string_view window_label, std::string_view command) {
  const auto& grants = is_local_page(page_url) ? tables.granted : tables.remote_granted;
  // fnmatch needs a terminated string, which a string_view does not promise.
  const std::string label(window_label);
  for (const auto& grant : grants) {
    if (grant.command != command) continue;
    for (const auto& pattern : grant.window_patterns)
      if (::fnmatch(pattern.c_str(), label.c_str(), 0) == 0) return true;
  }
  return false;
}

}  // namespace vantrel
