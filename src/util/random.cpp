/*
 * Reads kernel random bytes into a buffer, then spells each one as two hex digits, high half
 * first.
 */
#include "util/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace vantrel {

std::string random_hex(size_t n_bytes) {
  std::vector<unsigned char> bytes(n_bytes);
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop continues after those already
  // received.
  while (got < n_bytes) {
    ssize_t n = ::getrandom(bytes.data() + got, n_bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n_bytes * 2);
  for (unsigned char b : bytes) {
    out.push_back(k_digits[b >> 4]);
    out.push_back(k_digits[b & 0x0f]);
  }
  return out;
}

}  // namespace vantrel
