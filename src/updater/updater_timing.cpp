/*
 * Supplies the real durations and system clock, and converts clock readings to unsigned
 * milliseconds.
 */
#include "updater/updater_timing.hpp"

namespace vantrel {

UpdaterTiming UpdaterTiming::production() {
  using namespace std::chrono_literals;
  return UpdaterTiming{
      .start_delay = 30s,
      .hour = 1h,
      .quiet_wait = 60s,
      .restart_delay = 300ms,
      .quit_query = 12s,
      .quit_install = 120s,
      .clock = [] { return std::chrono::system_clock::now(); },
  };
}

uint64_t epoch_ms(std::chrono::system_clock::time_point at) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  // Cast directly, -1 would wrap to the largest 64-bit value, so negative counts become 0.
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace vantrel
