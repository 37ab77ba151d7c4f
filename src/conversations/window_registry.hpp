#pragma once

// The open detached windows, in the order they opened, each with the label
// of its window. Shared by the window opener, the window event handlers and
// start-up. The lock is held for one short step at a time and never across
// a window build or a file write: building waits for the GTK thread, whose
// event handlers take the same lock.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversations/spec.hpp"
#include "util/poison_mutex.hpp"

namespace vantrel {

// A window whose page fails this many times in a row (its web process ends,
// or it does not boot in time) is left out of the remembered list, so a page
// that cannot show does not come back blank at every start.
inline constexpr int k_page_failures_to_forget = 2;

struct WindowEntry {
  Spec spec;
  std::string label;
  int page_failures = 0;  // since the page last booted
};

// A window's place and size in logical pixels, as the window system reports it.
struct WindowGeometry {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class WindowRegistry {
 public:
  explicit WindowRegistry(std::filesystem::path file_path) : m_file_path(std::move(file_path)) {}

  const std::filesystem::path& file_path() const { return m_file_path; }

  // Any thread. Each is one step under the lock.
  std::optional<std::string> label_of(Spec::Kind kind, std::string_view id);
  size_t count();
  void append(Spec spec, std::string label);
  // The remembered windows: every entry but those whose page keeps failing.
  std::vector<Spec> snapshot();
  // Keeps what is out of range as it was. False when no entry has the label.
  bool update_geometry(std::string_view label, const WindowGeometry& geometry);
  // Removes every entry with the label.
  void remove(std::string_view label);
  // One more failure of the window's page; the failures in a row so far (0
  // when no entry has the label). At k_page_failures_to_forget it has just
  // left the remembered list, and the file wants writing.
  int note_page_failure(std::string_view label);
  // The window's page booted; true when that brings it back into the list.
  bool note_page_booted(std::string_view label);

 private:
  std::filesystem::path m_file_path;
  PoisonMutex<std::vector<WindowEntry>> m_entries{"registry lock"};
};

// Writes the whole list over the file; a failure is logged and returned, the
// list stays.
Status save_window_specs(WindowRegistry& registry);

}  // namespace vantrel
