#pragma once

// One GET of a whole file from the Supervisor, on a connection of its own.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "server/capabilities.hpp"
#include "server/limits.hpp"

namespace vantrel::server {

struct Fetched {
  // 0 when the file came whole; otherwise the status to answer with: 503
  // (not reachable), 502 (no answer head), 504 (no answer in time), 413 (too
  // large or cut short), or
  // the Supervisor's own status outside 2xx.
  unsigned failed_status = 0;
  std::string bytes;
};

// `target` must already be a valid request target. Host and authorization
// are the only headers. 504 when the head or the body does not come in time.
boost::asio::awaitable<Fetched> fetch_from_supervisor(const SupervisorConnection& connection,
                                                      std::string_view target, size_t limit,
                                                      FetchDeadlines deadlines = {});

}  // namespace vantrel::server
