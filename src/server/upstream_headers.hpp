#pragma once

// The decisions the reverse proxy makes about headers and paths, kept pure
// so they are tested from tables.

#include <boost/beast/http/fields.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/capabilities.hpp"
#include "server/request.hpp"

namespace vantrel::server {

inline constexpr std::string_view k_events_path = "/api/v1/events";
// The page's placeholder credential inside the offered subprotocols.
inline constexpr std::string_view k_token_subprotocol = "vantrel-token.";

// Where to connect and what to send as "host".
struct UpstreamAddress {
  std::string host;       // for the resolver: brackets of an IPv6 literal removed
  uint16_t port = 0;
  std::string connect;    // "{host}:{port}" as the URL writes the host
  std::string authority;  // the host, with ":{port}" unless the port is http's default
};

std::optional<UpstreamAddress> upstream_address(const SupervisorConnection& connection);

// An upgrade whose target is the event stream's path (or below it, or with
// a query).
bool is_event_stream(std::string_view request_target, bool is_upgrade);

// No byte below 0x20 other than tab, and no 0x7F.
bool is_valid_header_value(std::string_view value);

// The subprotocol items to offer the Supervisor: split at ",", trimmed,
// empty items and the page's token items dropped.
std::vector<std::string> filter_subprotocols(const RequestHead& head);

// The incoming headers less host, cookie, authorization and the
// subprotocols, then host, authorization and the filtered subprotocols.
boost::beast::http::fields upstream_headers(const RequestHead& head, std::string_view authority,
                                            std::string_view token);

// The head that goes up for a request sent in one write, as text: the
// method, the target, the fields of `upstream_headers`; with `close`, less
// the hop-by-hop ones and with "Connection: close" at the end.
std::string upstream_request_text(std::string_view method, std::string_view target,
                                  const RequestHead& head, std::string_view authority,
                                  std::string_view token, bool close);

// A field of one of the hop-by-hop names, which never cross the proxy
// (except the event stream's upgrade fields).
bool is_hop_by_hop(const boost::beast::http::fields::value_type& field);

// Removes every value of the hop-by-hop names.
void strip_hop_by_hop(boost::beast::http::fields& fields);

// A path with a "." or ".." segment, counting "%2e" as a dot and "%2f",
// "%5c" and "\\" as separators: an engine that decodes or normalises it
// would serve a path outside the one the guard checked, so it is never
// forwarded. The query is not looked at.
bool has_dot_segment(std::string_view request_target);

// Paths whose bytes the agents made (artifact content, task zips, chat files,
// ticket attachments): they are answered with a sandbox policy so that they
// can never run as a page of the shell's origin.
bool is_raw_content_path(std::string_view request_target);

}  // namespace vantrel::server
