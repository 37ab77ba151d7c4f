#pragma once

// After every page load of every window, waits for the page to boot (its
// boot marker on <html>) and says whether it did within the deadline. With
// VANTREL_DESKTOP_DEBUG, a debug line tells each boot and what native bridge
// the page can see (none); tests and benchmarks read it.

#include <functional>

namespace vantrel::platform {
class Window;
}

namespace vantrel {

// Main thread, once, before the first window is built. outcome runs on the
// main thread with the window and whether its page booted in time.
void watch_page_boots(std::function<void(platform::Window&, bool booted)> outcome);

}  // namespace vantrel
