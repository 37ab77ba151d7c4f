#include "app/run.hpp"

#ifdef VANTREL_AUTOMATION_DOOR
#include <string_view>

#include "app/automation_door.hpp"
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef VANTREL_AUTOMATION_DOOR
  // Only the WebDriver test build is compiled with this; WebKitWebDriver
  // starts it with --automation.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") vantrel::open_automation_door();
#endif
  return vantrel::run();
}
