/*
 * Holds the list of detached windows in memory behind one lock and writes it out on request. The
 * methods that change entries touch memory only; their callers then run save_window_specs, which
 * copies the list under the lock and writes the file after releasing it. An entry whose page keeps
 * failing stays here, so it still counts as open and can be found, but the copy leaves it out.
 */
#include "conversations/window_registry.hpp"

#include <algorithm>
#include <cmath>

#include "conversations/window_list.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace vantrel {

std::optional<std::string> WindowRegistry::label_of(Spec::Kind kind, std::string_view id) {
  auto entries = m_entries.lock();
  for (const auto& e : *entries)
    if (e.spec.kind == kind && e.spec.id == id) return e.label;
  return std::nullopt;
}

size_t WindowRegistry::count() { return m_entries.lock()->size(); }

void WindowRegistry::append(Spec spec, std::string label) {
  m_entries.lock()->push_back(WindowEntry{std::move(spec), std::move(label)});
}

std::vector<Spec> WindowRegistry::snapshot() {
  auto entries = m_entries.lock();
  std::vector<Spec> out;
  out.reserve(entries->size());
  for (const auto& e : *entries)
    if (e.page_failures < k_page_failures_to_forget) out.push_back(e.spec);
  return out;
}

bool WindowRegistry::update_geometry(std::string_view label, const WindowGeometry& g) {
  auto entries = m_entries.lock();
  auto it = std::find_if(entries->begin(), entries->end(),
                         [&](const WindowEntry& e) { return e.label == label; });
  if (it == entries->end()) return false;
  // The two coordinates change together or not at all: an x of 25000 is past the limit of 20000,
  // so the old pair stays.
  if (spec_coordinate_ok(g.x) && spec_coordinate_ok(g.y)) {
    it->spec.x = g.x;
    it->spec.y = g.y;
  }
  // The old size is the fallback, so a report that is not finite changes nothing; a finite 300 is
  // stored as 420.
  it->spec.width = spec_size(g.width, it->spec.width);
  it->spec.height = spec_size(g.height, it->spec.height);
  return true;
}

void WindowRegistry::remove(std::string_view label) {
  auto entries = m_entries.lock();
  std::erase_if(*entries, [&](const WindowEntry& e) { return e.label == label; });
}

int WindowRegistry::note_page_failure(std::string_view label) {
  auto entries = m_entries.lock();
  int failures = 0;
  for (auto& e : *entries)
    if (e.label == label) failures = ++e.page_failures;
  return failures;
}

bool WindowRegistry::note_page_booted(std::string_view label) {
  auto entries = m_entries.lock();
  bool back = false;
  for (auto& e : *entries) {
    if (e.label != label) continue;
    // Tested before the reset: an entry at 2 failures returns to the remembered list, one at 1
    // never left it.
    back = back || e.page_failures >= k_page_failures_to_forget;
    e.page_failures = 0;
  }
  return back;
}

Status save_window_specs(WindowRegistry& registry) {
  std::string text = format_window_specs(registry.snapshot());
  Status written = write_file_atomic(registry.file_path(), text);
  if (!written) log_fmt("could not remember the open windows: {}", written.error());
  return written;
}

}  // namespace vantrel
