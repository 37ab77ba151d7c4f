#pragma once

// The two globals every page of the shell gets before its own scripts run:
// __VANTREL_SHELL__ (the frozen build description; its presence tells the
// web application it runs inside the shell) and __VANTREL_WINDOW__ (the
// window's label, which keys the page's pane sizes).

#include <string>
#include <string_view>

namespace vantrel {

struct ShellBuild {
  std::string_view version;
  std::string_view commit;
  std::string_view built_at;
  std::string_view target;
};

// The running build's own values.
ShellBuild current_shell_build();

// "2026-11-20T04:31:40Z" gains ".000" so the text always carries milliseconds.
std::string with_milliseconds(std::string_view iso_time);

std::string shell_globals_script(const ShellBuild& build);

// Keeps only A-Z, a-z, 0-9, "-" and "_", so the label never needs escaping.
std::string filter_window_label(std::string_view label);
std::string window_label_script(std::string_view label);

}  // namespace vantrel
