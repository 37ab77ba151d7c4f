/*
 * Works out where a request goes, which headers go with it, and what its path means, from the
 * arguments alone and with no state between calls. Both builders of the outgoing head run through
 * one pass over the incoming fields, so they drop and add the same ones; they differ in where each
 * field is written and in whether hop-by-hop fields may stay. The path checks read the raw target
 * up to its "?".
 */
#include "server/upstream_headers.hpp"

#include <boost/beast/core/string.hpp>

#include <array>
#include <charconv>

#include "server/reply.hpp"

namespace vantrel::server {
namespace {

// Holds the same names as the switch in is_hop_by_hop, which turns to this list for fields the
// parser left unknown; a name added to one belongs in both.
constexpr std::array<std::string_view, 7> k_hop_by_hop{
    "connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade"};

constexpr std::array<std::string_view, 4> k_replaced{"host", "cookie", "authorization",
                                                     "sec-websocket-protocol"};

bool is_one_of(std::string_view name, auto const& names) {
  for (std::string_view n : names)
    if (boost::beast::iequals(name, n)) return true;
  return false;
}

namespace http = boost::beast::http;

bool is_replaced(const http::fields::value_type& field) {
  switch (field.name()) {
    case http::field::host:
    case http::field::cookie:
    case http::field::authorization:
    case http::field::sec_websocket_protocol:
      return true;
    case http::field::unknown:
      return is_one_of(field.name_string(), k_replaced);
    default:
      return false;
  }
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The path's pieces between slashes, when there are at most as many as
// `pieces` holds; their count, or 0 when there are more.
template <size_t N>
size_t split_path(std::string_view path, std::array<std::string_view, N>& pieces) {
  // With room for four, "a/b" gives 2, "a/" gives 2 with an empty last piece, and an empty path
  // gives 1 empty piece. "a/b/c/d/e" still has a slash after the fourth piece, so the loop runs
  // out and 0 is returned.
  for (size_t n = 0; n < N;) {
    size_t at = path.find('/');
    pieces[n++] = path.substr(0, at);
    if (at == std::string_view::npos) return n;
    path.remove_prefix(at + 1);
  }
  return 0;
}

}  // namespace

// The parser has already told most names apart: its field code decides
// without comparing text; a name it does not know is compared.
bool is_hop_by_hop(const http::fields::value_type& field) {
  switch (field.name()) {
    case http::field::connection:
    case http::field::keep_alive:
    case http::field::proxy_connection:
    case http::field::transfer_encoding:
    case http::field::te:
    case http::field::trailer:
    case http::field::upgrade:
      return true;
    case http::field::unknown:
      return is_one_of(field.name_string(), k_hop_by_hop);
    default:
      return false;
  }
}

std::optional<UpstreamAddress> upstream_address(const SupervisorConnection& connection) {
  if (connection.host.empty() || connection.port == 0) return std::nullopt;
  UpstreamAddress address;
  address.host = connection.host;
  // "[::1]" becomes "::1" here, while `connect` and `authority` keep the brackets that separate
  // the address from the port.
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
    address.host = address.host.substr(1, address.host.size() - 2);
  address.port = connection.port;
  char port[8] = {};
  // The last byte is left out of the range so that a zero always ends the digits: append(port)
  // reads up to it, and to_chars writes none itself.
  std::to_chars(port, port + sizeof port - 1, connection.port);
  address.connect.reserve(connection.host.size() + 6);
  address.connect.append(connection.host).append(":").append(port);
  // The Supervisor is always reached over plain http, whose default port a
  // URL leaves out.
  address.authority = connection.port == 80 ? connection.host : address.connect;
  return address;
}

bool is_event_stream(std::string_view request_target, bool is_upgrade) {
  return is_upgrade && path_has_prefix(request_target, k_events_path);
}

bool is_valid_header_value(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative, fall below
    // 0x20 and be refused.
    if ((b < 0x20 && b != '\t') || b == 0x7f) return false;
  }
  return true;
}

std::vector<std::string> filter_subprotocols(const RequestHead& head) {
  std::vector<std::string> items;
  for (std::string_view value : header_values(head, "sec-websocket-protocol")) {
    if (!is_header_text(value)) continue;
    for (;;) {
      // "a, vantrel-token.x,,b" yields "a" and "b". Without a further comma the substr takes the
      // whole rest, and the loop ends after that item.
      size_t comma = value.find(',');
      std::string_view item = trim(value.substr(0, comma));
      if (!item.empty() && !item.starts_with(k_token_subprotocol)) items.emplace_back(item);
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return items;
}

namespace {

// Calls `add(name, value, rest of the value)` for each upstream field in
// order: the page's fields less the replaced ones (and less the hop-by-hop
// ones unless they are kept), then host, authorization and the filtered
// subprotocols.
template <class Add>
void each_upstream_field(const RequestHead& head, std::string_view authority,
                         std::string_view token, bool keep_hop_by_hop, Add&& add) {
  for (const auto& field : head)
    if (!is_replaced(field) && (keep_hop_by_hop || !is_hop_by_hop(field)))
      add(field.name_string(), field.value(), {});
  // The page's own host and authorization are already dropped, so a value that fails the check
  // leaves the request without that field. The token is passed apart from "Bearer " so that a text
  // writer can append both without a temporary string.
  if (is_valid_header_value(authority)) add("host", authority, {});
  if (is_valid_header_value(token)) add("authorization", "Bearer ", token);
  // Only an offer of subprotocols costs the split.
  if (head.find(http::field::sec_websocket_protocol) == head.end()) return;
  std::vector<std::string> items = filter_subprotocols(head);
  if (!items.empty()) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ", ") + item;
    if (is_valid_header_value(joined)) add("sec-websocket-protocol", joined, {});
  }
}

}  // namespace

boost::beast::http::fields upstream_headers(const RequestHead& head, std::string_view authority,
                                            std::string_view token) {
  boost::beast::http::fields out;
  each_upstream_field(head, authority, token, true,
                      [&out](std::string_view name, std::string_view value, std::string_view rest) {
                        if (rest.empty()) {
                          // insert keeps repeated names as separate fields; set would leave just
                          // the last one.
                          out.insert(name, value);
                        } else {
                          out.insert(name, std::string(value).append(rest));
                        }
                      });
  return out;
}

std::string upstream_request_text(std::string_view method, std::string_view target,
                                  const RequestHead& head, std::string_view authority,
                                  std::string_view token, bool close) {
  std::string text;
  text.reserve(512 + target.size() + token.size());
  text.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
  // Closing drops the page's own connection field, so the line added below is the only one of that
  // name.
  each_upstream_field(head, authority, token, !close,
                      [&text](std::string_view name, std::string_view value, std::string_view rest) {
                        text.append(name).append(": ").append(value).append(rest).append("\r\n");
                      });
  if (close) text.append("Connection: close\r\n");
  text.append("\r\n");
  return text;
}

void strip_hop_by_hop(boost::beast::http::fields& fields) {
  for (auto it = fields.begin(); it != fields.end();)
    it = is_hop_by_hop(*it) ? fields.erase(it) : std::next(it);
}

bool has_dot_segment(std::string_view request_target) {
  std::string_view path = request_target.substr(0, request_target.find('?'));
  // Setting bit 0x20 lowers the last digit's case, so "%2F" matches as "%2f" does. An escape cut
  // off by the path's end does not match.
  auto escaped = [&path](size_t at, char hex_high, char hex_low) {
    return at + 2 < path.size() && path[at] == '%' && path[at + 1] == hex_high &&
           (path[at + 2] | 0x20) == hex_low;
  };
  size_t dots = 0;     // dots in the segment so far
  bool other = false;  // the segment holds anything else
  // The loop runs one step past the last character, so the end closes the final segment too and
  // "/a/.." is caught.
  for (size_t i = 0; i <= path.size(); ++i) {
    bool separator = i == path.size() || path[i] == '/' || path[i] == '\\' ||
                     escaped(i, '2', 'f') || escaped(i, '5', 'c');
    if (separator) {
      // "/a/%2e%2E/b" reaches the slash before "b" with two dots and nothing else, so it matches;
      // "..." and ".a" do not.
      if (!other && (dots == 1 || dots == 2)) return true;
      dots = 0;
      other = false;
      // Skips the escape's two digits. Read as text, the "2f" of "/a%2f.." would mark the next
      // segment as holding something else and hide its dots.
      if (i < path.size() && path[i] == '%') i += 2;
    } else if (path[i] == '.') {
      ++dots;
    } else if (escaped(i, '2', 'e')) {
      ++dots;
      i += 2;
    } else {
      other = true;
    }
  }
  return false;
}

bool is_raw_content_path(std::string_view request_target) {
  std::string_view path = request_target.substr(0, request_target.find('?'));
  constexpr std::string_view k_api = "/api/v1/";
  if (!path.starts_with(k_api)) return false;
  std::array<std::string_view, 4> p;
  // "/api/v1/artifacts/7/content?x=1" splits into three pieces and matches. The count is tested
  // before the pieces because too many give 0, and an empty id, as in "artifacts//content", is
  // turned down.
  const size_t n = split_path(path.substr(k_api.size()), p);
  auto id = [](std::string_view piece) { return !piece.empty(); };
  if (n == 3 && id(p[1])) {
    return (p[0] == "artifacts" && p[2] == "content") || (p[0] == "tasks" && p[2] == "files.zip") ||
           (p[0] == "chats" && p[2] == "file");
  }
  return n == 4 && p[0] == "tickets" && id(p[1]) && p[2] == "attachments" && id(p[3]);
}

}  // namespace vantrel::server
