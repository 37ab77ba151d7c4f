/*
 * Exercises the session on its own, without router or server: its cookie, the one-time link that
 * hands the cookie out, and the check that recognises it later. A test makes a Session, asks it
 * for a link and feeds that link back as a request head. The session holds the pending nonce, so
 * the order of calls within a test matters: a success uses the nonce up, a refusal keeps it, and a
 * newer link replaces it.
 */
#include "server/session.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::server {
namespace {

// Appears again in the default Host below and, as text, in the expected cookie names, so change
// them together.
constexpr uint16_t k_port = 51234;

// Passing nullptr as host leaves the Host header out altogether, which differs from sending an
// empty one.
RequestHead link_request(const std::string& target, const char* host = "127.0.0.1:51234") {
  RequestHead head;
  head.method(boost::beast::http::verb::get);
  head.target(target);
  if (host) head.insert("Host", host);
  return head;
}

// Cuts after the first equals sign. Without one, npos + 1 wraps to 0 and the whole string comes
// back.
std::string nonce_of(const std::string& link) { return link.substr(link.find('=') + 1); }

// True for an empty string as well, so the callers check the length separately.
bool is_lower_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

const char* const k_used = "This link has already been used. Reopen the Vantrel window.";

// Throws when the body is not JSON or has no message, which GoogleTest reports as a failure of the
// running test.
std::string message_of(const Reply& reply) {
  return nlohmann::json::parse(reply.body).at("message").get<std::string>();
}

TEST(Session, NamesTheCookieAfterThePortWithA64DigitSecret) {
  Session session(k_port);
  EXPECT_EQ(session.cookie_name(), "vantrel_session_51234");
  EXPECT_EQ(session.secret().size(), 64u);
  EXPECT_TRUE(is_lower_hex(session.secret()));
  // Same port, different secret: the secret is not derived from the port.
  EXPECT_NE(Session(k_port).secret(), session.secret());
  EXPECT_EQ(session_cookie(session),
            "vantrel_session_51234=" + session.secret() + "; Path=/; HttpOnly; SameSite=Strict");
}

TEST(RedeemSessionLink, RedirectsOnceWithTheCookieThenRefuses) {
  Session session(k_port);
  std::string link = new_session_link(session);
  ASSERT_TRUE(link.starts_with("/__vantrel/session?nonce="));
  EXPECT_EQ(nonce_of(link).size(), 64u);
  EXPECT_TRUE(is_lower_hex(nonce_of(link)));

  Reply first = redeem_session_link(session, link_request(link));
  EXPECT_EQ(first.status, 303u);
  EXPECT_TRUE(first.body.empty());
  // Guards the indexing below, which also fixes the order of the headers.
  ASSERT_EQ(first.headers.size(), 3u);
  EXPECT_EQ(first.headers[0].name, "location");
  EXPECT_EQ(first.headers[0].value, "/");
  EXPECT_EQ(first.headers[1].name, "cache-control");
  EXPECT_EQ(first.headers[1].value, "no-store");
  EXPECT_EQ(first.headers[2].name, "set-cookie");
  EXPECT_EQ(first.headers[2].value, session_cookie(session));

  Reply again = redeem_session_link(session, link_request(link));
  EXPECT_EQ(again.status, 403u);
  EXPECT_EQ(message_of(again), k_used);
}

// Only the first item with the key "nonce" counts, and its text is compared undecoded. With
// "nonce=00&nonce={n}" the 00 decides, so the right value behind it does not help.
TEST(RedeemSessionLink, LetsTheFirstNonceItemDecideTakenLiterally) {
  struct Case {
    const char* label;
    std::string query;  // {n} is the pending nonce
    bool redeems;
  };
  const Case cases[] = {
      {"another key first", "a=1&nonce={n}", true},
      {"a wrong nonce item first", "nonce=00&nonce={n}", false},
      {"key in capitals", "NONCE={n}", false},
      {"uppercase hex", "nonce={N}", false},
      {"one character longer", "nonce={n}0", false},
      {"one character shorter", "nonce={n-}", false},
      {"percent-encoded", "nonce={n%}", false},
      {"empty query", "", false},
      {"no value", "nonce=", false},
  };
  for (const Case& c : cases) {
    Session session(k_port);
    std::string nonce = nonce_of(new_session_link(session));
    std::string upper = nonce;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string query = c.query;
    // Replaces just the first occurrence, which is enough because a query here holds at most one
    // placeholder.
    auto put = [&](const std::string& key, const std::string& value) {
      if (size_t at = query.find(key); at != std::string::npos) query.replace(at, key.size(), value);
    };
    // Leaves 63 of the 64 digits by dropping the last one.
    put("{n-}", nonce.substr(0, 63));
    // For a nonce starting with "a" this gives "%61" and the other 63 digits, which would match
    // only if the query were decoded.
    put("{n%}", "%" + fmt::format("{:02X}", nonce[0]) + nonce.substr(1));
    put("{N}", upper);
    put("{n}", nonce);
    Reply reply = redeem_session_link(session, link_request("/__vantrel/session?" + query));
    EXPECT_EQ(reply.status, c.redeems ? 303u : 403u) << c.label;
    if (!c.redeems) {
      EXPECT_EQ(message_of(reply), k_used) << c.label;
      // A refusal leaves the link usable.
      EXPECT_EQ(redeem_session_link(session, link_request("/__vantrel/session?nonce=" + nonce)).status,
                303u)
          << c.label;
    }
  }
}

// With nothing pending, an empty nonce must not pass as equal to the absent one.
TEST(RedeemSessionLink, RefusesWithoutQueryOrPendingLinkAndAfterANewerLink) {
  Session session(k_port);
  EXPECT_EQ(redeem_session_link(session, link_request("/__vantrel/session")).status, 403u);
  EXPECT_EQ(redeem_session_link(session, link_request("/__vantrel/session?nonce=")).status, 403u);

  std::string older = new_session_link(session);
  std::string newer = new_session_link(session);
  // The older link is tried first, which also shows that its refusal does not use up the newer
  // one.
  EXPECT_EQ(redeem_session_link(session, link_request(older)).status, 403u);
  EXPECT_EQ(redeem_session_link(session, link_request(newer)).status, 303u);
}

// The host is checked before the nonce is spent: neither a foreign nor a missing Host stops the
// last request from redeeming the same link.
TEST(RedeemSessionLink, AnswersABareRefusalToAForeignHostAndKeepsTheNonce) {
  Session session(k_port);
  std::string link = new_session_link(session);
  Reply refused = redeem_session_link(session, link_request(link, "example.com:51234"));
  EXPECT_EQ(refused.status, 403u);
  EXPECT_EQ(refused.body, R"({"error":"forbidden","message":"Refused"})");
  EXPECT_EQ(redeem_session_link(session, link_request(link, nullptr)).status, 403u);
  EXPECT_EQ(redeem_session_link(session, link_request(link)).status, 303u);
}

// Blanks are trimmed around a whole piece but not around the equals sign, where they become part
// of the name or value and break the match.
TEST(HasSessionCookie, MatchesNameAndSecretExactlyInAnyPiece) {
  Session session(k_port);
  const std::string name = session.cookie_name();
  const std::string secret = session.secret();
  struct Case {
    const char* label;
    std::vector<std::string> pieces;
    bool expected;
  };
  const Case cases[] = {
      {"alone", {name + "=" + secret}, true},
      {"second piece, blanks trimmed", {"theme=dark", " \t" + name + "=" + secret + " "}, true},
      {"space before =", {name + " =" + secret}, false},
      {"space after =", {name + "= " + secret}, false},
      {"name in another case", {"VANTREL_SESSION_51234=" + secret}, false},
      {"another port", {"vantrel_session_51235=" + secret}, false},
      {"value one short", {name + "=" + secret.substr(1)}, false},
      {"value one long", {name + "=" + secret + "0"}, false},
      {"no =", {name + secret}, false},
      {"empty", {""}, false},
  };
  for (const Case& c : cases) {
    // The views point into the strings of the case, which outlive them.
    std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(has_session_cookie(session, views), c.expected) << c.label;
  }
}

TEST(ConstantTimeEqual, ComparesLengthThenEveryByte) {
  EXPECT_TRUE(constant_time_equal("", ""));
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  EXPECT_FALSE(constant_time_equal("abc", "xbc"));
  EXPECT_FALSE(constant_time_equal("abc", "abcd"));
  // The explicit length keeps the bytes after the NUL. A comparison that stopped at the NUL would
  // see "a" twice and call them equal.
  EXPECT_FALSE(constant_time_equal(std::string_view("a\0c", 3), std::string_view("a\0d", 3)));
}

}  // namespace
}  // namespace vantrel::server
