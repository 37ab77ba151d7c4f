/*
 * Reads the adjustable wall clock on each call, so a later reading can be smaller than an earlier
 * one.
 */
#include "util/clock.hpp"

#include <chrono>

namespace vantrel {

uint64_t now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace vantrel
