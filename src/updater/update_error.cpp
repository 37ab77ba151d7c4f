/*
 * Turns a FeedFailure into the kind and sentence shown to the user. The failure kind picks the
 * sentence; for network failures the message and its causes are joined into one chain, which is
 * searched for known phrases to find matching advice. The chain itself follows the advice in
 * brackets, so the original wording is kept.
 */
#include "updater/update_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

#include <boost/url/parse.hpp>

namespace vantrel {
namespace {

// Row order matters: a chain with both "proxy" and "connection refused" gets the proxy advice, as
// that row comes first. Phrases must be lower case, since they are compared with lowered text.
// Unused places in a row are empty views, which the search has to skip because an empty string is
// found in any text.
struct Explanation {
  std::array<std::string_view, 6> phrases;
  std::string_view text;
};

// First row with any phrase found in the lower-cased text wins.
constexpr std::array<Explanation, 7> k_explanations{{
    {{"dns error", "failed to lookup address", "no such host", "name or service not known",
      "nodename nor servname"},
     "DNS lookup failed. Check your internet connection, DNS or proxy settings"},
    {{"certificate", "unknownissuer", "unknown issuer", "invalid peer", "self signed", "self-signed"},
     "the TLS certificate was rejected. Something on this PC or network (antivirus, firewall or a "
     "company proxy) is intercepting HTTPS; add its certificate to the system store or turn HTTPS "
     "scanning off for this site"},
    {{"proxy"}, "the proxy refused the connection. Check the system proxy or HTTPS_PROXY"},
    {{"connection refused", "actively refused", "os error 10061"},
     "the connection was refused. A firewall or proxy may be turning it away"},
    {{"timed out", "timeout", "os error 10060"},
     "the connection timed out. The network is slow or something (a firewall or proxy) is blocking it"},
    {{"connection reset", "forcibly closed", "os error 10054", "connection closed", "broken pipe"},
     "the connection was cut off. A firewall, antivirus, VPN or proxy often does this"},
    {{"unreachable", "no route", "os error 10051", "os error 10065"},
     "no route to the server. This PC looks offline, or a VPN or IPv6 route is broken"},
}};

// The phrases are ASCII, so only characters whose lower case is ASCII
// matter beyond A-Z: KELVIN SIGN lowers to "k", and the dotted capital I to
// "i" with a combining dot (which then matches nothing, as it should).
std::string lower_text(std::string_view text) {
  // Works on bytes and copies other UTF-8 sequences unchanged. Near the end substr returns fewer
  // bytes, so the comparisons just fail; the loop's own increment completes each skip of a two- or
  // three-byte character.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A
      out.push_back('k');
      i += 2;
    } else if (text.substr(i, 2) == "\xC4\xB0") {  // U+0130
      out.append("i\xCC\x87");
      i += 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// "Connection Refused (os error 10061)" is lowered, matches nothing in the first three rows and
// takes the text of the fourth. A chain without a known phrase gets the general text.
std::string_view explanation_for(std::string_view chain) {
  std::string lowered = lower_text(chain);
  for (const auto& row : k_explanations) {
    for (std::string_view phrase : row.phrases) {
      if (!phrase.empty() && lowered.find(phrase) != std::string::npos) return row.text;
    }
  }
  return "the request failed";
}

// Shows the host alone, without port or path. A URL that does not parse or has no authority, and
// failures of other kinds, get the general name.
std::string failed_host(const FeedFailure& failure) {
  if (failure.kind == FeedFailureKind::http_client && failure.url) {
    auto url = boost::urls::parse_uri_reference(*failure.url);
    if (url && url->has_authority()) return std::string(url->encoded_host());
  }
  return "the update server";
}

}  // namespace

std::string_view error_kind_text(UpdateErrorKind kind) {
  switch (kind) {
    case UpdateErrorKind::signature: return "signature";
    case UpdateErrorKind::platform: return "platform";
    case UpdateErrorKind::network: return "network";
    case UpdateErrorKind::install: return "install";
    case UpdateErrorKind::other: break;
  }
  return "other";
}

// A cause is dropped when one earlier part contains it whole: "request failed: timed out" with the
// causes "timed out" and "dns error" gives "request failed: timed out: dns error". An empty cause
// is dropped too. The test runs one way, so a longer cause that contains the message is still
// added. The parts are views into the failure and are joined before returning.
std::string error_chain_text(const FeedFailure& failure) {
  std::vector<std::string_view> parts{failure.message};
  for (const auto& cause : failure.causes) {
    bool known = false;
    for (std::string_view part : parts) {
      if (part.find(cause) != std::string_view::npos) {
        known = true;
        break;
      }
    }
    if (!known) parts.push_back(cause);
  }
  return fmt::format("{}", fmt::join(parts, ": "));
}

UpdateError update_error_message(const FeedFailure& failure) {
  switch (failure.kind) {
    case FeedFailureKind::signature:
      return {UpdateErrorKind::signature,
              fmt::format("Vantrel refused this update: its signature does not match the key this app "
                          "trusts ({}). Nothing was installed.",
                          failure.message)};
    case FeedFailureKind::no_platform:
      return {UpdateErrorKind::platform,
              "The new release has no update for this platform yet; it will be offered when it does."};
    case FeedFailureKind::http_client:
    case FeedFailureKind::download_status:
    case FeedFailureKind::no_manifest: {
      // A download_status failure with the message "status 503" reads "Couldn't reach the update
      // server: the request failed (status 503)", followed by the hint about the connection check.
      std::string chain = error_chain_text(failure);
      return {UpdateErrorKind::network,
              fmt::format("Couldn't reach {}: {} ({}). Settings › About & updates › Check connection "
                          "tests each step.",
                          failed_host(failure), explanation_for(chain), chain)};
    }
    // Leaves the switch for the plain chain, without advice.
    case FeedFailureKind::other: break;
  }
  return {UpdateErrorKind::other, error_chain_text(failure)};
}

}  // namespace vantrel
