#pragma once

#include <cstdint>

namespace vantrel {

// Milliseconds since the Unix epoch, read afresh; 0 when the clock reads
// before the epoch.
uint64_t now_ms();

}  // namespace vantrel
