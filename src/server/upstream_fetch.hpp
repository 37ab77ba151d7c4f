#pragma once

// One GET of a whole file from the Supervisor, on a connection of its own.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "server/capabilities.hpp"

namespace vantrel::server {

struct Fetched {
  // 0 when the file came whole; otherwise the status to answer with: 503
  // (not reachable), 502 (no answer head), 504 (no answer in time), 413 (too
  // large or cut short), or
  // the Supervisor's own status outside 2xx.
  unsigned failed_status = 0;
  std::string bytes;
};

// The answer head must come within this, and the whole body (up to the
// limit, over loopback) within the second.
inline constexpr std::chrono::seconds k_fetch_head_timeout{30};
inline constexpr std::chrono::seconds k_fetch_body_timeout{300};

// `target` must already be a valid request target. Host and authorization
// are the only headers. 504 when the head or the body does not come in time.
boost::asio::awaitable<Fetched> fetch_from_supervisor(const SupervisorConnection& connection,
                                                      std::string_view target, size_t limit);

}  // namespace vantrel::server
