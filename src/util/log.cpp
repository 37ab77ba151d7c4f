/*
 * Builds the whole line in memory and writes it straight to standard error, without stdio
 * buffering.
 */
#include "util/log.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vantrel {

void log_line(std::string_view text) {
  std::string line;
  line.reserve(k_log_prefix.size() + text.size() + 1);
  line.append(k_log_prefix).append(text).push_back('\n');
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The rest of the line is dropped; a failing log has nowhere to report to.
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

bool debug_enabled() {
  // Initialised once even when threads race here; later changes to the variable have no effect.
  static const bool enabled = std::getenv("VANTREL_DESKTOP_DEBUG") != nullptr;
  return enabled;
}

void debug_log(std::string_view text) {
  if (debug_enabled()) log_line(text);
}

}  // namespace vantrel
