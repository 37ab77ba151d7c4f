#pragma once

// Diagnostics for VANTREL_DESKTOP_DEBUG: once the main window's page has
// booted, one debug line says so and what native bridge the page can see
// (none). Tests and benchmarks read it; without the variable nothing runs.

namespace vantrel {

// Main thread, before the main window is built.
void watch_main_page_boot();

}  // namespace vantrel
