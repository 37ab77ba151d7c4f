// The server's security rules, one row each, through a raw socket against
// the real server.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "server/raw_client.hpp"
#include "server/test_server.hpp"

namespace vantrel::server::testing {
namespace {

// Body of a shell request that was let through. Seeing it with a 200 shows that the request passed
// the host, origin and cookie checks and reached the update endpoint.
constexpr const char* k_status = R"({"channel":"stable","enabled":true,"phase":"idle"})";
// Goes with 401, when the session cookie is missing or does not match.
constexpr const char* k_no_session =
    R"({"error":"unauthorized","message":"Only the Vantrel app's own window can use this server."})";

// One text for every failed redemption under an accepted Host, so a wrong, misspelt or absent
// nonce cannot be told apart from a used one.
constexpr const char* k_link_used =
    R"({"error":"forbidden","message":"This link has already been used. Reopen the Vantrel window."})";

// Pastes the reason into the JSON as it stands, without escaping. A reason holding quotes or
// backslashes must be passed already escaped, as the reason_is_json_escaped row does with a raw
// string.
std::string refused(const std::string& reason) {
  return R"({"error":"forbidden","message":"Refused by the desktop proxy: )" + reason + R"("})";
}

// The value goes through expand() before it is compared, so it may hold placeholders such as
// {port} or {cookie}.
struct Expected {
  const char* name;
  const char* value;  // nullptr: the header must be absent
};

// An aggregate, so rows fill it by position and may leave off the trailing members. In the request
// text "|" separates lines and "||" comes before a body.
struct Row {
  const char* rule;
  // Keep placeholders out of a body sent with Content-Length: they are replaced after the length
  // has been written, so the number would no longer fit.
  std::string request;  // http_request() lines with {port}, {port1}, {cookie}, {cookie_name}, {secret}
  unsigned status;
  std::string body;  // exact; "*" leaves it unchecked
  std::vector<Expected> headers = {};
  // False makes no claim that the connection stays open; it only skips the check.
  bool closes = false;  // the server must close the connection after the reply
};

// {nonce} is the pending nonce; {NONCE} the same in capitals, {nonce-} one
// character short, {nonce%} with its first character percent-encoded.
void PrintTo(const Row& row, std::ostream* out) { *out << row.rule; }

// Replaces whole keys, closing brace included, so "{port}" does not match inside "{port1}" and the
// braces of JSON bodies are left alone.
std::string expand(std::string text, TestServer& server, const std::string& nonce = "") {
  auto put = [&](const std::string& key, const std::string& value) {
    // Searches from the start again after each replacement until the key is gone. A value that
    // contained its own key would keep this loop running forever.
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  // Without a nonce its placeholders stay in the text. The block must be skipped then, because
  // substr(1) on an empty string throws.
  if (!nonce.empty()) {
    std::string upper = nonce;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Room for a percent sign, two hex digits and the terminator. A nonce starting with "a" gives
    // "%61".
    char encoded[4];
    std::snprintf(encoded, sizeof encoded, "%%%02X", static_cast<unsigned char>(nonce[0]));
    put("{nonce-}", nonce.substr(1));
    // Percent-decoding would turn this back into the right nonce, so the refusal the table expects
    // shows that the query is compared undecoded.
    put("{nonce%}", encoded + nonce.substr(1));
    put("{NONCE}", upper);
    put("{nonce}", nonce);
  }
  // A port other than the server's own, for origins and cookie names that are well formed but
  // belong elsewhere.
  put("{port1}", std::to_string(server.port() + 1));
  put("{port}", std::to_string(server.port()));
  // The complete name=secret pair, whereas the two keys below let a row put the pair together
  // wrongly, for example with a space before the equals sign.
  put("{cookie}", server.cookie());
  put("{cookie_name}", server.session().cookie_name());
  put("{secret}", server.session().secret());
  return text;
}

// A macro because the pieces are joined as adjacent string literals, so the host has to be a
// literal too. The valid cookie leaves the Host header as the only thing that can fail.
#define SHELL_AS(host) "GET /__vantrel/shell/update HTTP/1.1|Host: " host "|Cookie: {cookie}"
// Adds one header line after a Host that is accepted, so the outcome depends on that line.
#define SHELL_WITH(header) SHELL_AS("127.0.0.1:{port}") "|" header

// The table is built on the first call, which makes it independent of the order in which static
// objects in other files are initialised.
const std::vector<Row>& rows() {
  // Several rows pin the order of the checks. A foreign Host without a cookie gets 403 on
  // "/api/v1/tasks" but 401 on "/", because the host check covers the API and shell paths only and
  // runs before the cookie check. The session path needs no cookie, but its link is refused for a
  // foreign Host. Upgrades get the same statuses with an empty body. In the last row the chunk
  // size 1001 is hexadecimal for the 4097 bytes that follow; no length is declared, so the server
  // can only find the excess by counting.
  static const std::vector<Row> table = {
      // Host names the loopback machine.
      {"host_ipv4_with_port", SHELL_AS("127.0.0.1:{port}"), 200, k_status},
      {"host_ipv4_without_port", SHELL_AS("127.0.0.1"), 200, k_status},
      {"host_ipv6", SHELL_AS("[::1]:{port}"), 200, k_status},
      {"host_localhost", SHELL_AS("localhost:{port}"), 200, k_status},
      {"host_upper_case", SHELL_AS("LOCALHOST:{port}"), 200, k_status},
      {"host_localhost_subdomain", SHELL_AS("app.localhost:{port}"), 200, k_status},
      {"host_ten_byte_localhost_suffix", SHELL_AS(".localhost"), 200, k_status},
      {"host_missing", "GET /__vantrel/shell/update HTTP/1.1|Cookie: {cookie}", 403,
       refused("missing Host header")},
      {"host_empty", SHELL_AS(""), 403, refused("host  not allowed")},
      {"host_non_ascii", SHELL_AS("localh\xc3\xb6st"), 403, refused("host <non-ASCII value> not allowed")},
      {"host_trailing_dot", SHELL_AS("localhost.:{port}"), 403, refused("host localhost.:{port} not allowed")},
      {"host_other_loopback_address", SHELL_AS("127.0.0.2:{port}"), 403,
       refused("host 127.0.0.2:{port} not allowed")},
      {"host_any_address", SHELL_AS("0.0.0.0:{port}"), 403, refused("host 0.0.0.0:{port} not allowed")},
      {"host_other_name", SHELL_AS("evil.example:{port}"), 403, refused("host evil.example:{port} not allowed")},
      {"host_unclosed_bracket", SHELL_AS("[::1"), 403, refused("host [::1 not allowed")},
      {"reason_is_json_escaped", SHELL_AS("ev\"il\\x"), 403, refused(R"(host ev\"il\\x not allowed)")},
      // Origin is exactly the origin Host names.
      {"origin_same", SHELL_WITH("Origin: http://127.0.0.1:{port}"), 200, k_status},
      {"origin_same_https", SHELL_WITH("Origin: https://127.0.0.1:{port}"), 200, k_status},
      {"origin_other_port", SHELL_WITH("Origin: http://127.0.0.1:{port1}"), 403,
       refused("cross-origin request from http://127.0.0.1:{port1}")},
      {"origin_null", SHELL_WITH("Origin: null"), 403, refused("cross-origin request from null")},
      {"origin_upper_case_scheme", SHELL_WITH("Origin: HTTP://127.0.0.1:{port}"), 403,
       refused("cross-origin request from HTTP://127.0.0.1:{port}")},
      {"origin_against_host_as_sent", SHELL_AS("LOCALHOST:{port}") "|Origin: http://localhost:{port}", 403,
       refused("cross-origin request from http://localhost:{port}")},
      // sec-fetch-site
      {"fetch_site_same_origin", SHELL_WITH("Sec-Fetch-Site: same-origin"), 200, k_status},
      {"fetch_site_none", SHELL_WITH("Sec-Fetch-Site: none"), 200, k_status},
      {"fetch_site_same_site", SHELL_WITH("Sec-Fetch-Site: same-site"), 403, refused("same-site request")},
      {"fetch_site_cross_site", SHELL_WITH("Sec-Fetch-Site: cross-site"), 403, refused("cross-site request")},
      // The guard covers /api/v1 and /__vantrel/shell with their "/" and "?"
      // continuations, and nothing else.
      {"guard_on_api", "GET /api/v1/tasks HTTP/1.1|Host: evil|Cookie: {cookie}", 403,
       refused("host evil not allowed")},
      {"guard_on_api_query", "GET /api/v1?x=1 HTTP/1.1|Host: evil|Cookie: {cookie}", 403,
       refused("host evil not allowed")},
      {"guard_on_shell_query", "GET /__vantrel/shell?x HTTP/1.1|Host: evil|Cookie: {cookie}", 403,
       refused("host evil not allowed")},
      {"api_lookalike_is_an_asset", "GET /api/v10 HTTP/1.1|Host: evil|Cookie: {cookie}", 200, "*",
       {{"content-type", "text/html"}}},
      {"shell_lookalike_is_an_asset", "GET /__vantrel/shellx HTTP/1.1|Host: evil|Cookie: {cookie}", 200,
       "*", {{"content-type", "text/html"}}},
      {"assets_are_not_guarded", "GET / HTTP/1.1|Host: evil|Origin: null|Cookie: {cookie}", 200, "*"},
      {"guard_before_cookie", "GET /api/v1/tasks HTTP/1.1|Host: evil", 403, refused("host evil not allowed")},
      {"asset_without_cookie_and_guard", "GET / HTTP/1.1|Host: evil", 401, k_no_session},
      // The cookie is needed everywhere but the exact session path.
      {"cookie_missing_on_asset", "GET / HTTP/1.1|Host: 127.0.0.1:{port}", 401, k_no_session},
      {"cookie_missing_on_api", "GET /api/v1/tasks HTTP/1.1|Host: 127.0.0.1:{port}", 401, k_no_session},
      {"cookie_admits_api", "GET /api/v1/tasks HTTP/1.1|Host: 127.0.0.1:{port}|Cookie: {cookie}", 503,
       R"({"error":"supervisor_unavailable","message":"No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve"})"},
      {"session_path_with_slash_needs_cookie", "GET /__vantrel/session/ HTTP/1.1|Host: 127.0.0.1:{port}",
       401, k_no_session},
      // The one-time link.
      {"link_redeems", "GET /__vantrel/session?nonce={nonce} HTTP/1.1|Host: 127.0.0.1:{port}", 303, "",
       {{"location", "/"},
        {"cache-control", "no-store"},
        {"set-cookie", "{cookie}; Path=/; HttpOnly; SameSite=Strict"},
        {"content-type", nullptr}}},
      {"link_redeems_by_any_method", "DELETE /__vantrel/session?nonce={nonce} HTTP/1.1|Host: 127.0.0.1", 303, ""},
      {"link_redeems_on_an_upgrade",
       "GET /__vantrel/session?nonce={nonce} HTTP/1.1|Host: 127.0.0.1|Upgrade: websocket|Connection: Upgrade",
       303, ""},
      {"link_nonce_after_another_item", "GET /__vantrel/session?a=1&nonce={nonce} HTTP/1.1|Host: 127.0.0.1",
       303, ""},
      {"link_first_nonce_item_decides", "GET /__vantrel/session?nonce=00&nonce={nonce} HTTP/1.1|Host: 127.0.0.1",
       403, k_link_used},
      {"link_nonce_not_decoded", "GET /__vantrel/session?nonce={nonce%} HTTP/1.1|Host: 127.0.0.1", 403,
       k_link_used},
      {"link_nonce_case_matters", "GET /__vantrel/session?nonce={NONCE} HTTP/1.1|Host: 127.0.0.1", 403,
       k_link_used},
      {"link_key_case_matters", "GET /__vantrel/session?NONCE={nonce} HTTP/1.1|Host: 127.0.0.1", 403,
       k_link_used},
      {"link_nonce_one_longer", "GET /__vantrel/session?nonce={nonce}0 HTTP/1.1|Host: 127.0.0.1", 403,
       k_link_used},
      {"link_nonce_one_shorter", "GET /__vantrel/session?nonce={nonce-} HTTP/1.1|Host: 127.0.0.1", 403,
       k_link_used},
      {"link_without_query", "GET /__vantrel/session HTTP/1.1|Host: 127.0.0.1", 403, k_link_used},
      {"session_link_refuses_foreign_host", "GET /__vantrel/session?nonce=00 HTTP/1.1|Host: evil", 403,
       R"({"error":"forbidden","message":"Refused"})"},
      {"cookie_in_second_header", "GET / HTTP/1.1|Host: 127.0.0.1|Cookie: theme=dark|Cookie: {cookie}", 200, "*"},
      {"cookie_among_others", "GET / HTTP/1.1|Host: 127.0.0.1|Cookie: theme=dark; {cookie}; x=1", 200, "*"},
      {"cookie_value_with_non_ascii_ignored", "GET / HTTP/1.1|Host: 127.0.0.1|Cookie: x=\xc3\xa9; {cookie}",
       401, k_no_session},
      {"cookie_space_before_equals", "GET / HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie_name} ={secret}", 401,
       k_no_session},
      {"cookie_of_another_port", "GET / HTTP/1.1|Host: 127.0.0.1|Cookie: vantrel_session_{port1}={secret}",
       401, k_no_session},
      // Refused upgrades: status only, empty body, and the socket closes.
      {"upgrade_refused_by_guard",
       "GET /api/v1/events HTTP/1.1|Host: evil|Upgrade: websocket|Connection: Upgrade|Cookie: {cookie}", 403,
       "", {{"connection", "close"}, {"content-type", nullptr}}, true},
      {"upgrade_refused_without_cookie",
       "GET /api/v1/events HTTP/1.1|Host: 127.0.0.1:{port}|Upgrade: websocket|Connection: keep-alive, Upgrade",
       401, "", {{"connection", "close"}, {"content-type", nullptr}}, true},
      {"upgrade_without_supervisor",
       "GET /api/v1/events HTTP/1.1|Host: 127.0.0.1:{port}|Upgrade: websocket|Connection: Upgrade|Cookie: {cookie}",
       503, "", {{"connection", "close"}}, true},
      {"connection_upgrade_without_upgrade_header_gets_json",
       "GET /api/v1/events HTTP/1.1|Host: 127.0.0.1:{port}|Connection: Upgrade", 401, k_no_session,
       {{"content-type", "application/json"}}},
      // Assets and their headers.
      {"html_asset_headers", "GET / HTTP/1.1|Host: 127.0.0.1:{port}|Cookie: {cookie}", 200, "*",
       {{"content-type", "text/html"},
        {"x-content-type-options", "nosniff"},
        {"referrer-policy", "no-referrer"},
        {"cache-control", "no-store"},
        {"content-security-policy",
         "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: "
         "blob:; font-src 'self' data:; connect-src 'self' ws://127.0.0.1:{port}; object-src 'none'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"}}},
      {"script_asset_headers", "GET /assets/index-Ab12Cd34.js HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}", 200,
       "console.log(\"app\");\n",
       {{"content-type", "text/javascript"},
        {"x-content-type-options", "nosniff"},
        {"referrer-policy", "no-referrer"},
        {"cache-control", nullptr},
        {"content-security-policy", nullptr}}},
      {"head_is_get_without_body", "HEAD / HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}", 200, "",
       {{"content-type", "text/html"}, {"cache-control", "no-store"}, {"content-length", "109"}}},
      {"post_to_asset_refused", "POST / HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}|Content-Length: 0", 405,
       R"({"error":"method_not_allowed","message":"Method not allowed"})"},
      // Limits and malformed requests.
      {"malformed_request", "GARBAGE", 400, R"({"error":"bad_request","message":"Malformed request"})",
       {{"connection", "close"}}, true},
      {"two_host_headers", "GET /api/v1/tasks HTTP/1.1|Host: 127.0.0.1:{port}|Host: evil|Cookie: {cookie}", 400,
       R"({"error":"bad_request","message":"Malformed request"})", {{"connection", "close"}}, true},
      {"two_equal_host_headers_on_an_asset",
       "GET / HTTP/1.1|Host: 127.0.0.1:{port}|Host: 127.0.0.1:{port}|Cookie: {cookie}", 400,
       R"({"error":"bad_request","message":"Malformed request"})", {{"connection", "close"}}, true},
      {"open_refuses_an_encoded_parent_segment",
       "POST /__vantrel/shell/open HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}|Content-Length: 54||"
       R"({"path":"/api/v1/artifacts/%2e%2e/content","name":"x"})",
       400, R"({"error":"bad_request","message":"That path is not a file of a task"})"},
      {"save_refuses_an_encoded_dot_segment",
       "POST /__vantrel/shell/save HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}|Content-Length: 49||"
       R"({"path":"/api/v1/tasks/%2E/files.zip","name":"x"})",
       400, R"({"error":"bad_request","message":"That path is not a file of a task"})"},
      {"absolute_form_target", "GET http://127.0.0.1:{port}/ HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}", 400,
       R"({"error":"bad_request","message":"Bad request target"})"},
      {"settings_over_limit_counted_as_received",
       "POST /__vantrel/shell/update/settings HTTP/1.1|Host: 127.0.0.1|Cookie: {cookie}|"
       "Transfer-Encoding: chunked||1001\r\n" + std::string(4097, 'x') + "\r\n0\r\n\r\n",
       413, R"({"error":"too_large","message":"Update settings are a few fields"})", {{"connection", "close"}},
       true},
  };
  // The static table outlives the call, so returning a reference is fine.
  return table;
}

// Needs no members; the base class supplies GetParam() with the row under test.
class SecurityTable : public ::testing::TestWithParam<Row> {};

// Runs one row from start to finish: start a server, make a link, fill in the request, send it,
// then compare status, body, headers and finally the state of the connection.
TEST_P(SecurityTable, HoldsItsRule) {
  const Row& row = GetParam();
  // A server for each row, because redeeming a link or being cut off changes state that another
  // row would otherwise inherit.
  TestServer server;
  RawClient client(server.port());
  // Made for every row, used or not. The link must come from this server's session and before the
  // request is sent, since that session is where the nonce is pending.
  std::string nonce = new_session_link(server.session());
  // Drops everything up to and including the first equals sign: "/__vantrel/session?nonce=ab12"
  // becomes "ab12".
  nonce.erase(0, nonce.find('=') + 1);
  std::string request = expand(http_request(row.request), server, nonce);
  client.send(request);
  // A reply to HEAD may announce a Content-Length and still carry no body. The reader is told so,
  // or it would wait for bytes that never come.
  std::optional<RawResponse> reply = client.read_response(request.starts_with("HEAD "));
  // Must stop the test, as the checks below dereference the reply.
  ASSERT_TRUE(reply) << "no reply";
  EXPECT_EQ(reply->status, row.status);
  if (row.body != "*") {
    // Called without the nonce, so a nonce placeholder in an expected body would be compared
    // literally.
    EXPECT_EQ(reply->body, expand(row.body, server));
  }
  for (const Expected& h : row.headers) {
    const std::string* value = reply->header(h.name);
    // Tested before expand() is called, because a std::string must not be built from a null
    // pointer.
    if (h.value == nullptr) {
      EXPECT_EQ(value, nullptr) << h.name;
    } else {
      // Stops the row when the header is absent, since the next line reads through the pointer.
      ASSERT_NE(value, nullptr) << h.name;
      EXPECT_EQ(*value, expand(h.value, server)) << h.name;
    }
  }
  if (row.closes) {
    // Has to come after the reply was read. The empty string then means that the server closed the
    // connection and sent nothing more, while an empty optional means that no close was seen.
    EXPECT_EQ(client.read_to_close(), std::optional<std::string>("")) << "still open";
  }
}

// The rule becomes the last part of the test name, as in
// Rules/SecurityTable.HoldsItsRule/host_missing. GoogleTest therefore needs each rule to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SecurityTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.rule; });

}  // namespace
}  // namespace vantrel::server::testing
