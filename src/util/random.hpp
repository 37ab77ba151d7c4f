#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

// n bytes from the kernel's random source as 2n lowercase hex digits. The
// kernel source does not fail once seeded; a failure is a broken invariant
// and throws.
std::string random_hex(size_t n_bytes);

}  // namespace vantrel
