#pragma once

// A native message with a few buttons, shown without a nested main loop: the
// call returns at once and the choice arrives later on the main thread.

#include <functional>
#include <string>
#include <vector>

namespace vantrel::platform {

class Window;

struct MessageDialog {
  std::string title;
  std::string text;       // the primary line
  std::string secondary;  // the explanation under it
  std::vector<std::string> buttons;
  // The index of the chosen button, or -1 when the dialog was closed
  // without one (Escape, the title bar). Not called when the dialog goes
  // away with its parent.
  std::function<void(int choice)> chosen;
};

// Main thread. The dialog stays above the parent while the parent exists.
void show_message_dialog(Window* parent, MessageDialog dialog);

}  // namespace vantrel::platform
