/*
 * Reads a request's body under a size cap and decides from its head whether it can be handled.
 * head_framing joins the verdicts of host_port_is_valid and transfer_coding, both working on what
 * header_values collects. The header lookups and parse_request_uri copy no text: they return
 * views, so the head or target they were given must outlive the results.
 */
#include "server/request.hpp"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <cstring>

namespace vantrel::server {

boost::asio::awaitable<Result<size_t>> BufferedBody::read_some(std::span<char> into) {
  // An empty `into` also gives 0, which a caller would take for the end of the body.
  size_t n = std::min(into.size(), m_rest.size());
  if (n > 0) std::memcpy(into.data(), m_rest.data(), n);
  m_rest.remove_prefix(n);
  co_return n;
}

boost::asio::awaitable<Result<std::string>> read_body(RequestBody& body, size_t limit) {
  constexpr size_t k_chunk = 16 * 1024;
  std::string out;
  // One byte past the limit is enough to know the body is too large.
  while (out.size() <= limit) {
    // With a limit of 20000, full reads ask for 16384 and then 3617 bytes, which makes 20001 and
    // ends the loop. The size is at least 1 here, so a read of 0 means the end.
    size_t want = std::min(k_chunk, limit + 1 - out.size());
    size_t had = out.size();
    out.resize(had + want);
    Result<size_t> got = co_await body.read_some(std::span<char>(out.data() + had, want));
    if (!got.ok()) co_return fail(got.error());
    // Trims the part of the resize that was not filled, before `out` can be returned.
    out.resize(had + *got);
    if (*got == 0) co_return out;
  }
  co_return fail("too large");
}

// A header sent with an empty value gives an empty view, not nullopt.
std::optional<std::string_view> first_header(const RequestHead& head, std::string_view name) {
  for (const auto& field : head)
    if (boost::beast::iequals(field.name_string(), name)) return field.value();
  return std::nullopt;
}

HeaderValues header_values(const RequestHead& head, std::string_view name) {
  HeaderValues values;
  for (const auto& field : head)
    if (boost::beast::iequals(field.name_string(), name)) values.push_back(field.value());
  return values;
}

TransferCoding transfer_coding(const RequestHead& head) {
  HeaderValues values = header_values(head, "transfer-encoding");
  if (values.empty()) return TransferCoding::none;
  std::vector<std::string_view> codings;
  for (std::string_view value : values) {
    for (;;) {
      size_t comma = value.find(',');
      std::string_view item = value.substr(0, comma);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
      // Empty items are dropped, so "chunked, ," still counts as one coding.
      if (!item.empty()) codings.push_back(item);
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  auto is_chunked = [](std::string_view c) { return boost::beast::iequals(c, "chunked"); };
  if (codings.empty()) return TransferCoding::chunked_not_last;
  // The last coding is left out of this test: "gzip, chunked" goes on to unknown, while "chunked,
  // gzip" and "chunked, chunked" stop here.
  for (size_t i = 0; i + 1 < codings.size(); ++i)
    if (is_chunked(codings[i])) return TransferCoding::chunked_not_last;
  if (codings.size() == 1 && is_chunked(codings[0])) return TransferCoding::chunked;
  return TransferCoding::unknown;
}

bool host_port_is_valid(std::string_view host) {
  std::string_view after_name;
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return true;  // no port to read
    after_name = host.substr(close + 1);
    if (after_name.empty()) return true;
    if (after_name.front() != ':') return false;
  } else {
    // An IPv6 literal without brackets fails: "::1" splits at its first colon and leaves ":1" as
    // the port.
    size_t colon = host.find(':');
    if (colon == std::string_view::npos) return true;
    after_name = host.substr(colon);
  }
  std::string_view port = after_name.substr(1);
  // Five digits keep `value` at 99999 or less, so it cannot overflow. An empty port, as in
  // "localhost:", passes as 0.
  if (port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

HeadFraming head_framing(const RequestHead& head) {
  HeaderValues hosts = header_values(head, "host");
  if (hosts.size() > 1 || (hosts.size() == 1 && !host_port_is_valid(hosts[0])))
    return HeadFraming::malformed;
  // Even a list of equal lengths is refused rather than forwarded as sent.
  HeaderValues lengths = header_values(head, "content-length");
  if (lengths.size() > 1 || (lengths.size() == 1 && lengths[0].find(',') != std::string_view::npos))
    return HeadFraming::malformed;
  switch (transfer_coding(head)) {
    case TransferCoding::none:
    case TransferCoding::chunked:
      return HeadFraming::ok;
    case TransferCoding::chunked_not_last:
      return HeadFraming::malformed;
    case TransferCoding::unknown:
      return HeadFraming::unsupported_coding;
  }
  return HeadFraming::ok;
}

std::optional<RequestUri> parse_request_uri(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  for (char c : target) {
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and be refused as
    // control bytes.
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f) return std::nullopt;
  }
  // Cut before the "?" is sought, so "/a#b?c" has no query. "/a?x=1#z" gives path "/a", query
  // "x=1" and target "/a?x=1"; "/a?" gives an empty query rather than none.
  if (size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  RequestUri uri;
  size_t q = target.find('?');
  uri.path = target.substr(0, q);
  if (q != std::string_view::npos) uri.query = target.substr(q + 1);
  uri.target = target;
  return uri;
}

}  // namespace vantrel::server
