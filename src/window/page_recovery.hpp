#pragma once

// What the shell does when a window's web process ends under it (a crash or
// the memory limit): the first end reloads the page at once; another end
// within 30 s of the previous one asks the user instead of looping.

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

inline constexpr std::chrono::seconds k_page_end_repeat_window{30};

enum class PageEndAction { reload, ask };

// One per window. The clock is injected so tests need no real waiting.
class PageRecovery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit PageRecovery(Clock clock = std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}

  PageEndAction on_web_process_ended();

 private:
  Clock m_clock;
  std::optional<std::chrono::steady_clock::time_point> m_last_end;
};

}  // namespace vantrel
