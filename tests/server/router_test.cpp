/*
 * Checks how requests are turned into replies, mostly by building raw HTTP text, passing it
 * through the harness and reading the returned Reply without a socket. The request text takes its
 * cookie from the same state the router gets, so a test that changes the method or target is not
 * stopped by a missing session. The asset tests share a fixture with a built-in table, while the
 * tests for missing pages use a state without assets. The policy text, shell path lookup and
 * upgrade detection are also called directly, with tables of inputs and expected results.
 */
#include "server/router.hpp"

#include <gtest/gtest.h>

#include "server/asset_reply.hpp"
#include "server/fakes.hpp"
#include "server/route_harness.hpp"

namespace vantrel {
const AssetTable& server_fixture_asset_table();
}

namespace vantrel::server {
namespace {

using testing::fake_state;
using testing::k_fake_port;
using testing::FakeUpdateControl;
using testing::NoAssets;
using testing::RouteHarness;


// The state passed here must be the one later given to route(), because the cookie name and secret
// are read from its session.
std::string get(const ServerState& state, const std::string& target,
                const std::string& method = "GET") {
  // The closing blank line ends the header block. Without it the parser never reports done and the
  // harness throws instead of returning a reply.
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:51234\r\nCookie: " +
         state.session->cookie_name() + "=" + state.session->secret() + "\r\n\r\n";
}

// Keeps the order and any duplicates, so comparing the result with a list also fails on an extra,
// missing or moved header.
std::vector<std::string> header_names(const Reply& reply) {
  std::vector<std::string> names;
  for (const Header& h : reply.headers) names.push_back(h.name);
  return names;
}

// GoogleTest builds a new fixture object for each test, so a session or harness is not carried
// over from one test to the next.
class RouterAssets : public ::testing::Test {
 protected:
  std::shared_ptr<ServerState> m_state =
      fake_state(k_fake_port, std::make_shared<EmbeddedAssetSource>(server_fixture_asset_table()),
                 std::make_shared<FakeUpdateControl>());
  RouteHarness m_harness;
};

// Covers direct files, a page named without its extension, and the fallback to the main page.
// "/settings" has a page of its own, but "/settings/x" and "/api/v10" get the main page; the
// latter shows that "/api/v1" is not matched as a bare prefix. The "?v=2" case shows that the
// query plays no part in finding the file.
TEST_F(RouterAssets, ServesTheFixtureBuildWithTypesFromContentAndName) {
  struct Case {
    const char* target;
    const char* mime;
    const char* body_start;
  };
  const Case cases[] = {
      {"/", "text/html", "<!doctype html>"},
      {"/index.html", "text/html", "<!doctype html>"},
      {"/settings", "text/html", "<p>settings page"},
      {"/settings/x", "text/html", "<!doctype html>\n<html"},
      {"/api/v10", "text/html", "<!doctype html>\n<html"},
      {"/assets/index-Ab12Cd34.js", "text/javascript", "console.log"},
      {"/assets/index-Ab12Cd34.js?v=2", "text/javascript", "console.log"},
      {"/assets/index-Ef56Gh78.css", "text/css", "body{"},
      {"/assets/geist-sans-latin-400-normal-Aa11Bb22.woff2", "application/font-woff", "wOF2"},
      {"/assets/geist-mono-latin-400-normal-Cc33Dd44.woff", "application/font-woff", "wOFF"},
  };
  for (const Case& c : cases) {
    Reply reply = m_harness.route(m_state, get(*m_state, c.target));
    EXPECT_EQ(reply.status, 200u) << c.target;
    ASSERT_TRUE(reply.header("content-type")) << c.target;
    EXPECT_EQ(*reply.header("content-type"), c.mime) << c.target;
    ASSERT_TRUE(reply.stored) << c.target;
    // The asset is held Brotli-compressed, so the text can only be compared after decoding, which
    // also takes the stored uncompressed length.
    auto body = decode_asset(reply.stored->brotli, reply.stored->plain_length);
    ASSERT_TRUE(body) << c.target;
    EXPECT_TRUE(body->starts_with(c.body_start)) << c.target << ": " << *body;
  }
}

TEST_F(RouterAssets, SendsThePolicyAndNoStoreWithHtmlOnly) {
  Reply page = m_harness.route(m_state, get(*m_state, "/"));
  // Compares the whole list, so a header added to pages must be added here too, in the position
  // where it is sent.
  EXPECT_EQ(header_names(page),
            (std::vector<std::string>{"content-type", "x-content-type-options", "referrer-policy",
                                      "cache-control", "content-security-policy"}));
  EXPECT_EQ(*page.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(*page.header("referrer-policy"), "no-referrer");
  EXPECT_EQ(*page.header("cache-control"), "no-store");
  // Ties the header to the generating function for this port; the literal policy text is pinned by
  // the ContentSecurityPolicy test below.
  EXPECT_EQ(*page.header("content-security-policy"), content_security_policy(k_fake_port));

  Reply script = m_harness.route(m_state, get(*m_state, "/assets/index-Ab12Cd34.js"));
  EXPECT_EQ(header_names(script), (std::vector<std::string>{"content-type", "x-content-type-options",
                                                            "referrer-policy"}));
}

// "/" is a page that GET can fetch, so the method alone causes the 405. "BREW" is no registered
// method but is still a valid token, so it gets past the parser and has to be refused by the
// router.
TEST_F(RouterAssets, RefusesMethodsOtherThanGetAndHead) {
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
    Reply reply = m_harness.route(m_state, get(*m_state, "/", method));
    EXPECT_EQ(reply.status, 405u) << method;
    EXPECT_EQ(reply.body, R"({"error":"method_not_allowed","message":"Method not allowed"})");
  }
  EXPECT_EQ(m_harness.route(m_state, get(*m_state, "/", "HEAD")).status, 200u);
}

// With a main page in the table an unknown path such as "/anything" would fall back to it; with
// none, the fallback itself has to end in a 404.
TEST(RouterNoAssets, AnswersNotFoundWhenTheTableHasNoMainPage) {
  auto state = fake_state(k_fake_port, std::make_shared<NoAssets>(), nullptr);
  RouteHarness harness;
  Reply reply = harness.route(state, get(*state, "/anything"));
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, R"({"error":"not_found","message":"Not found"})");
}

TEST(ContentSecurityPolicy, AllowsTheWebSocketOfThisPortOnly) {
  EXPECT_EQ(content_security_policy(51234),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
            "'self' data: blob:; font-src 'self' data:; connect-src 'self' ws://127.0.0.1:51234; "
            "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  auto url = base_url(51234);
  // Stops here on failure, since the lines below dereference the result.
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->buffer(), "http://127.0.0.1:51234/");
  EXPECT_EQ(url->port_number(), 51234);
}

// Matching is case-sensitive and exact, except that "update" also takes whatever follows a slash.
// So "/update/check" and "/update/" match, "/updates" does not, and "/save/" fails on its trailing
// slash.
TEST(FindShellEndpoint, MatchesExactPathsAndTheUpdateSubtree) {
  struct Case {
    const char* path;
    ShellEndpoint expected;
  };
  const Case cases[] = {
      {"/__vantrel/shell/save", ShellEndpoint::save},
      {"/__vantrel/shell/open", ShellEndpoint::open},
      {"/__vantrel/shell/notify", ShellEndpoint::notify},
      {"/__vantrel/shell/window", ShellEndpoint::window},
      {"/__vantrel/shell/last-state", ShellEndpoint::last_state},
      {"/__vantrel/shell/pick-folder", ShellEndpoint::pick_folder},
      {"/__vantrel/shell/keep-running", ShellEndpoint::keep_running},
      {"/__vantrel/shell/update", ShellEndpoint::update},
      {"/__vantrel/shell/update/check", ShellEndpoint::update},
      {"/__vantrel/shell/update/", ShellEndpoint::update},
      {"/__vantrel/shell/supervisor", ShellEndpoint::supervisor},
      {"/__vantrel/shell/supervisor/start", ShellEndpoint::supervisor_start},
      {"/__vantrel/shell/log", ShellEndpoint::log},
      {"/__vantrel/shell/updates", ShellEndpoint::none},
      {"/__vantrel/shell/save/", ShellEndpoint::none},
      {"/__vantrel/shell/supervisor/", ShellEndpoint::none},
      {"/__vantrel/shell/Notify", ShellEndpoint::none},
      {"/__vantrel/shell", ShellEndpoint::none},
  };
  for (const Case& c : cases) EXPECT_EQ(find_shell_endpoint(c.path), c.expected) << c.path;
}

// The message matters as much as the status: an asset miss is also a 404 but says "Not found", so
// this text proves the request was answered on the shell side.
TEST(FindShellEndpoint, AnswersEveryPathWithoutAnEndpointWithNoSuchShellEndpoint) {
  auto state = fake_state(k_fake_port, std::make_shared<NoAssets>(), nullptr);
  RouteHarness harness;
  for (const char* target : {"/__vantrel/shell", "/__vantrel/shell?x=1", "/__vantrel/shell/nope",
                             "/__vantrel/shell/updates", "/__vantrel/shell/Notify"}) {
    Reply reply = harness.route(state, get(*state, target, "POST"));
    EXPECT_EQ(reply.status, 404u) << target;
    EXPECT_EQ(reply.body, R"({"error":"not_found","message":"No such shell endpoint"})") << target;
  }
}

// The Upgrade value is not examined, and even an empty one counts. Connection is a comma-separated
// list compared without regard to case, and it may be spread over several headers.
TEST(IsUpgrade, NeedsAnUpgradeHeaderAndAConnectionValueListingUpgrade) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    bool expected;
  };
  const Case cases[] = {
      {{{"Upgrade", "websocket"}, {"Connection", "Upgrade"}}, true},
      {{{"Upgrade", ""}, {"Connection", "keep-alive, UPGRADE"}}, true},
      {{{"Upgrade", "websocket"}, {"Connection", "keep-alive"}, {"Connection", "upgrade"}}, true},
      {{{"Connection", "Upgrade"}}, false},
      {{{"Upgrade", "websocket"}}, false},
      {{{"Upgrade", "websocket"}, {"Connection", "upgrade\xc3\xa9"}}, false},
  };
  for (const Case& c : cases) {
    RequestHead head;
    // insert() appends where set() would replace, which keeps both Connection headers of the third
    // case.
    for (const auto& [name, value] : c.headers) head.insert(name, value);
    EXPECT_EQ(is_upgrade(head), c.expected) << c.headers.back().second;
  }
}

}  // namespace
}  // namespace vantrel::server
