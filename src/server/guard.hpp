#pragma once

// Whether a request may reach the shell endpoints, the proxy or the session
// link: Host must name this machine's loopback, Origin (when sent) must be
// the origin that Host names, and sec-fetch-site (when sent) must say the
// request comes from the same origin or from no page.

#include <optional>
#include <string>

#include "server/request.hpp"

namespace vantrel::server {

// Nothing when the request passes, else the reason it was refused. The
// reason may quote request bytes (visible ASCII only).
std::optional<std::string> guard_request(const RequestHead& head);

}  // namespace vantrel::server
