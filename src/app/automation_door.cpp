/*
 * Holds a process-wide flag, closed at first, and a way to delay the main window until a WebDriver
 * session asks for it. The flag only records the choice; callers read it to decide which path to
 * take.
 */
#include "app/automation_door.hpp"

#include <atomic>
#include <memory>
#include <optional>

#include "platform/app.hpp"
#include "platform/automation.hpp"
#include "util/log.hpp"

namespace vantrel {
namespace {
std::atomic<bool> g_door_open{false};
}  // namespace

void open_automation_door() { g_door_open.store(true); }

bool automation_door_open() { return g_door_open.load(); }

void hand_main_window_to_automation(platform::WindowOptions options) {
  options.controlled_by_automation = true;
  // Shared so that the options and their used-up state outlive this call and persist between
  // requests.
  auto pending = std::make_shared<std::optional<platform::WindowOptions>>(std::move(options));
  log_line("automation allowed: the main window waits for a WebDriver session");
  platform::allow_automation([pending]() -> platform::Window* {
    if (!*pending) return nullptr;
    auto window = platform::App::get().create_window(std::move(**pending));
    // Emptied before the result is checked, so a failed creation also uses up the one chance.
    pending->reset();
    if (!window) {
      log_fmt("could not open a window: {}", window.error());
      return nullptr;
    }
    return *window;
  });
}

}  // namespace vantrel
