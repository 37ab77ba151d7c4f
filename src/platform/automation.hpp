#pragma once

// Lets a WebDriver session drive the application's own windows. Only the test
// build calls it: the shipped program never allows automation.

#include <functional>

namespace vantrel::platform {

class Window;

// Allows automation on the shared web context. Each browsing context a
// session asks for is made by make_window, which must build its window with
// WindowOptions::controlled_by_automation set; nullptr refuses the request.
// Main thread only.
void allow_automation(std::function<Window*()> make_window);

}  // namespace vantrel::platform
