/*
 * Runs the Host, Origin and sec-fetch-site checks in that order and returns the reason of the
 * first that fails. Each value goes through `as_text` before it is compared or quoted, so one that
 * `is_header_text` rejects becomes a placeholder that matches no accepted value, and its raw bytes
 * stay out of the reason.
 */
#include "server/guard.hpp"

#include <fmt/format.h>

#include "server/reply.hpp"

namespace vantrel::server {
namespace {

constexpr std::string_view k_not_text = "<non-ASCII value>";

std::string_view as_text(std::string_view value) {
  return is_header_text(value) ? value : k_not_text;
}

// Drops the port and lowercases ASCII: "LocalHost:8080" gives "localhost". A bracketed host is cut
// after its "]", because the address itself holds colons: "[::1]:8080" gives "[::1]".
std::string host_name(std::string_view host) {
  std::string_view name;
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    name = close == std::string_view::npos ? host : host.substr(0, close + 1);
  } else {
    name = host.substr(0, host.find(':'));
  }
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool is_loopback_name(std::string_view name) {
  if (name.size() == 5) return name == "[::1]";
  if (name.size() == 9) return name == "localhost" || name == "127.0.0.1";
  return name.size() >= 10 && name.ends_with(".localhost");
}

}  // namespace

std::optional<std::string> guard_request(const RequestHead& head) {
  std::optional<std::string_view> host_header = first_header(head, "host");
  if (!host_header) return std::string("missing Host header");
  std::string_view host = as_text(*host_header);
  if (!is_loopback_name(host_name(host))) return fmt::format("host {} not allowed", host);

  if (std::optional<std::string_view> origin_header = first_header(head, "origin")) {
    std::string_view origin = as_text(*origin_header);
    bool same = (origin.starts_with("http://") && origin.substr(7) == host) ||
                (origin.starts_with("https://") && origin.substr(8) == host);
    if (!same) return fmt::format("cross-origin request from {}", origin);
  }

  if (std::optional<std::string_view> site_header = first_header(head, "sec-fetch-site")) {
    std::string_view site = as_text(*site_header);
    if (site != "same-origin" && site != "none") return fmt::format("{} request", site);
  }
  return std::nullopt;
}

}  // namespace vantrel::server
