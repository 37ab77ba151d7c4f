#pragma once

// The door through which a WebDriver session drives the real shell. Only the
// test build's main opens it (when started with --automation); the shipped
// program has no way to, so it refuses every automation session.

#include "platform/window.hpp"

namespace vantrel {

void open_automation_door();
bool automation_door_open();

// With the door open, the main window is built when the session asks for its
// browsing context, marked as controlled by automation; later requests are
// refused, so the session drives "main" alone.
void hand_main_window_to_automation(platform::WindowOptions options);

}  // namespace vantrel
