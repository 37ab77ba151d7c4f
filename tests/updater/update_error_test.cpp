/*
 * Pins the exact sentences that a failure from the update feed turns into for the user. A
 * FeedFailure carries a kind, a message, its causes and perhaps the request address;
 * error_chain_text joins the message and causes, and update_error_message chooses a sentence by
 * kind. Network failures get the host, an explanation picked by searching the text, the chain in
 * brackets and a fixed ending, while the other kinds have sentences of their own. The tests are
 * plain calls that share no state.
 */
#include "updater/update_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Ends the network sentences only; the signature, platform and other messages are compared without
// it.
constexpr const char* k_tail = ". Settings › About & updates › Check connection tests each step.";

// The defaults let a row give only the text that matters. Passing std::nullopt as url is not the
// same as leaving it out, which fills in the stable address.
FeedFailure http(std::string message, std::vector<std::string> causes = {},
                 std::optional<std::string> url = "https://updates.example.com/stable/latest.json") {
  return {FeedFailureKind::http_client, std::move(message), std::move(causes), std::move(url)};
}

struct ExplainCase {
  const char* name;
  FeedFailure failure;
  const char* explanation;
};

TEST(UpdateErrorMessage, NetworkFailuresPickTheFirstMatchingRow) {
  // The dns row matches through its causes alone, since its message says nothing specific. The
  // Kelvin sign row needs lower-casing beyond ASCII: the bytes E2 84 AA are U+212A, whose
  // lower-case form is a plain k, so the text becomes unknown issuer. Status errors go through the
  // same explanations: 504 reads as a timeout, 407 as a proxy refusal, and 404 matches nothing.
  const ExplainCase cases[] = {
      {"dns", http("error sending request", {"dns error", "failed to lookup address information"}),
       "DNS lookup failed. Check your internet connection, DNS or proxy settings"},
      {"certificate beats proxy", http("invalid peer certificate: UnknownIssuer", {"via proxy"}),
       "the TLS certificate was rejected. Something on this PC or network (antivirus, firewall or a "
       "company proxy) is intercepting HTTPS; add its certificate to the system store or turn HTTPS "
       "scanning off for this site"},
      {"proxy", http("proxy CONNECT aborted"),
       "the proxy refused the connection. Check the system proxy or HTTPS_PROXY"},
      {"refused in capitals", http("Connection Refused"),
       "the connection was refused. A firewall or proxy may be turning it away"},
      {"timed out beats reset", http("operation timed out", {"connection reset by peer"}),
       "the connection timed out. The network is slow or something (a firewall or proxy) is blocking it"},
      {"reset", http("connection reset by peer"),
       "the connection was cut off. A firewall, antivirus, VPN or proxy often does this"},
      {"no route", http("network unreachable"),
       "no route to the server. This PC looks offline, or a VPN or IPv6 route is broken"},
      {"kelvin sign lowers to k", http("UN\xE2\x84\xAANOWN ISSUER"),
       "the TLS certificate was rejected. Something on this PC or network (antivirus, firewall or a "
       "company proxy) is intercepting HTTPS; add its certificate to the system store or turn HTTPS "
       "scanning off for this site"},
      {"nothing known", http("something odd"), "the request failed"},
      {"504 status", {FeedFailureKind::download_status, "`Download request failed with status: 504 Gateway Timeout`", {}, {}},
       "the connection timed out. The network is slow or something (a firewall or proxy) is blocking it"},
      {"407 status", {FeedFailureKind::download_status, "`Download request failed with status: 407 Proxy Authentication Required`", {}, {}},
       "the proxy refused the connection. Check the system proxy or HTTPS_PROXY"},
      {"404 status", {FeedFailureKind::download_status, "`Download request failed with status: 404 Not Found`", {}, {}},
       "the request failed"},
  };
  for (const auto& c : cases) {
    UpdateError got = update_error_message(c.failure);
    EXPECT_EQ(got.kind, UpdateErrorKind::network) << c.name;
    std::string chain = error_chain_text(c.failure);
    // Only the http_client rows carry an address, so the status rows fall back to the general
    // name.
    std::string host = c.failure.kind == FeedFailureKind::http_client ? "updates.example.com"
                                                                      : "the update server";
    EXPECT_EQ(got.message, "Couldn't reach " + host + ": " + c.explanation + " (" + chain + ")" + k_tail)
        << c.name;
  }
}

TEST(UpdateErrorMessage, HostComesFromTheRequestAddressAsWritten) {
  struct HostCase {
    std::optional<std::string> url;
    std::string host;
  };
  // The port is dropped, while capitals and IPv6 brackets stay. An address with an empty host
  // gives an empty name, not the fallback, which is kept for text with no host part and for a
  // missing address.
  const HostCase cases[] = {
      {"https://Updates.Example.com:8443/x", "Updates.Example.com"},
      {"https://[::1]:9/x", "[::1]"},
      {"https:///x", ""},
      {"no host here", "the update server"},
      {std::nullopt, "the update server"},
  };
  for (const auto& c : cases) {
    auto got = update_error_message(http("boom", {}, c.url));
    EXPECT_EQ(got.message.rfind("Couldn't reach " + c.host + ": the request failed (boom)", 0), 0u)
        << got.message;
  }
  FeedFailure none{FeedFailureKind::no_manifest, "Could not fetch a valid release JSON from the remote", {}, {}};
  EXPECT_EQ(update_error_message(none).message,
            std::string("Couldn't reach the update server: the request failed (Could not fetch a valid "
                        "release JSON from the remote)") + k_tail);
}

TEST(UpdateErrorMessage, OtherKindsUseTheirFixedSentences) {
  // The sentence quotes the message but not the cause, so key id mismatch does not appear.
  FeedFailure signature{FeedFailureKind::signature, "verification failed", {"key id mismatch"}, {}};
  EXPECT_EQ(update_error_message(signature),
            (UpdateError{UpdateErrorKind::signature,
                         "Vantrel refused this update: its signature does not match the key this app "
                         "trusts (verification failed). Nothing was installed."}));
  FeedFailure platform{FeedFailureKind::no_platform, "no linux-x86_64 entry", {}, {}};
  EXPECT_EQ(update_error_message(platform),
            (UpdateError{UpdateErrorKind::platform,
                         "The new release has no update for this platform yet; it will be offered when "
                         "it does."}));
  FeedFailure other{FeedFailureKind::other, "cannot parse version", {"unexpected character 'x'"}, {}};
  EXPECT_EQ(update_error_message(other),
            (UpdateError{UpdateErrorKind::other, "cannot parse version: unexpected character 'x'"}));
}

TEST(ErrorChainText, SkipsCausesAlreadyContained) {
  FeedFailure f{FeedFailureKind::other, "request failed: connection refused",
                {"connection refused", "os error 111", "refused", "tcp connect"}, {}};
  // connection refused and refused are already in the text and add nothing; os error 111 and tcp
  // connect are new and are appended in order.
  EXPECT_EQ(error_chain_text(f), "request failed: connection refused: os error 111: tcp connect");
  EXPECT_EQ(error_chain_text({FeedFailureKind::other, "alone", {}, {}}), "alone");
}

}  // namespace
}  // namespace vantrel
