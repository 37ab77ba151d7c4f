// Preview documents through the router: the exact headers per policy, the
// refusals, the guard and cookie, and which documents the store keeps.

#include "server/preview.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/fakes.hpp"
#include "server/route_harness.hpp"

namespace vantrel::server {
namespace {

using testing::fake_state;
using testing::k_fake_port;
using testing::NoAssets;
using testing::RouteHarness;

constexpr const char* k_refused =
    R"({"error":"bad_request","message":"Expected {html, policy: html|html-scripts|design|design-network}"})";

// GoogleTest builds a new fixture for each test, so the eviction test can count its documents from
// zero.
class PreviewEndpoint : public ::testing::Test {
 protected:
  std::string cookie() const {
    return m_state->session->cookie_name() + "=" + m_state->session->secret();
  }

  // Lines in extra_headers must each end in CRLF, since they are pasted in as they are. The
  // default Host is left out when they begin with one of their own, which must therefore come
  // first. Content-Length is written for POST alone and counts bytes.
  std::string raw(std::string_view method, std::string_view target, std::string_view body,
                  std::string_view extra_headers = "", bool with_cookie = true) const {
    std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
    if (!extra_headers.starts_with("Host:")) text += "Host: 127.0.0.1:51234\r\n";
    text += extra_headers;
    if (with_cookie) text += "Cookie: " + cookie() + "\r\n";
    if (method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + std::string(body);
  }

  Reply post(std::string_view body) {
    return m_harness.route(m_state, raw("POST", "/__vantrel/shell/preview", body));
  }

  Reply get(std::string_view target) { return m_harness.route(m_state, raw("GET", target, "")); }

  // The URL of a stored document.
  std::string store(const std::string& html, const std::string& policy = "html") {
    // The nested braces make an object, because each inner pair starts with a string. A refused
    // document fails the check below and then throws when the url is looked up.
    Reply reply = post(nlohmann::json{{"html", html}, {"policy", policy}}.dump());
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return nlohmann::json::parse(reply.body).at("url").get<std::string>();
  }

  std::shared_ptr<ServerState> m_state = fake_state(k_fake_port, std::make_shared<NoAssets>(), nullptr);
  RouteHarness m_harness;
};

TEST_F(PreviewEndpoint, ServesEachPolicyWithHeadersBuiltFromItsNameAlone) {
  // The part three of the policies share. design-network spells out its own, since it adds https:
  // to images, media, fonts and styles.
  const std::string frame =
      "default-src 'none'; img-src data: blob:; media-src data: blob:; font-src data:; "
      "style-src 'unsafe-inline'; ";
  struct Case {
    const char* policy;
    std::string csp;
  };
  const Case cases[] = {
      {"html", frame + "script-src 'none'; base-uri 'none'; form-action 'none'; sandbox"},
      {"html-scripts", frame + "script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
                               "sandbox allow-scripts"},
      {"design", frame + "script-src 'unsafe-inline'; connect-src 'none'; frame-src 'none'; "
                         "base-uri 'none'; form-action 'none'; sandbox allow-scripts"},
      {"design-network",
       "default-src 'none'; img-src data: blob: https:; media-src data: blob: https:; "
       "font-src data: https:; style-src 'unsafe-inline' https:; script-src 'unsafe-inline'; "
       "connect-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'; "
       "sandbox allow-scripts"},
  };
  // A page cannot steer the policy through its own text.
  const std::string html =
      "<!doctype html><meta http-equiv=\"Content-Security-Policy\" content=\"script-src *\">"
      "<p>caf\xc3\xa9</p>\r\nsandbox allow-same-origin";
  for (const Case& c : cases) {
    // The same html is stored under each policy, so a difference in the headers can only come from
    // the policy name; the meta tag and the sandbox words in the text must not show up in them.
    std::string url = store(html, c.policy);
    ASSERT_TRUE(url.starts_with("/__vantrel/preview/")) << url;
    Reply reply = get(url);
    ASSERT_EQ(reply.status, 200u) << c.policy;
    std::vector<std::pair<std::string, std::string>> headers;
    for (const Header& h : reply.headers) headers.emplace_back(h.name, h.value);
    // Comparing the whole list also fails on an extra header or a different order.
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{
                           {"content-type", "text/html; charset=utf-8"},
                           {"x-content-type-options", "nosniff"},
                           {"referrer-policy", "no-referrer"},
                           {"cache-control", "no-store"},
                           {"content-security-policy", c.csp},
                       }))
        << c.policy;
    EXPECT_EQ(reply.body, html) << c.policy;
    // A query does not change which document is served.
    EXPECT_EQ(get(url + "?again=1").body, html) << c.policy;
  }
  EXPECT_NE(store(html), store(html)) << "the same document twice gets two ids";
}

TEST_F(PreviewEndpoint, RefusesBodiesThatAreNotExactlyADocumentAndAKnownPolicy) {
  // The 27 is the JSON around the run of letters: 9 bytes up to and including the value's opening
  // quote, and 18 from its closing quote on. The body is therefore exactly as long as the limit,
  // and the case with one space added is one byte over.
  const std::string exactly_max =
      R"({"html":")" + std::string(k_preview_body_limit - 27, 'a') + R"(","policy":"html"})";
  ASSERT_EQ(exactly_max.size(), k_preview_body_limit);
  struct Case {
    std::string body;
    unsigned status;
    std::string reply;  // empty: not compared
  };
  // A wrong, missing, null or extra member, a repeated key, or text after the object gives 400. An
  // array of the two values in the order html, policy is accepted like the object. Exceeding the
  // size gives 413 instead.
  const Case cases[] = {
      {R"({"html":"<p>x</p>","policy":"scripts"})", 400, k_refused},
      {R"({"html":"<p>x</p>","policy":"HTML"})", 400, k_refused},
      {R"({"html":"<p>x</p>","policy":"html","title":"x"})", 400, k_refused},
      {R"({"html":"<p>x</p>"})", 400, k_refused},
      {R"({"html":["<p>x</p>"],"policy":"html"})", 400, k_refused},
      {R"({"html":"<p>x</p>","policy":null})", 400, k_refused},
      {R"({"html":"a","html":"b","policy":"html"})", 400, k_refused},
      {R"({"html":"<p>x</p>","policy":"html"} [])", 400, k_refused},
      {"", 400, k_refused},
      {R"(["<p>x</p>","html"])", 200, ""},
      {exactly_max, 200, ""},
      {exactly_max + " ", 413, R"({"error":"too_large","message":"A preview is at most 16 MiB"})"},
  };
  for (const Case& c : cases) {
    Reply reply = post(c.body);
    // Cut short because two cases hold about 16 MiB, which would otherwise land in a failure
    // message.
    std::string label = c.body.substr(0, 60);
    EXPECT_EQ(reply.status, c.status) << label << ": " << reply.body.substr(0, 200);
    if (!c.reply.empty()) {
      EXPECT_EQ(reply.body, c.reply) << label;
    }
  }
  // The path for storing takes no GET and the path of a stored document takes no POST.
  EXPECT_EQ(m_harness.route(m_state, raw("GET", "/__vantrel/shell/preview", "")).status, 405u);
  std::string url = store("<p>x</p>");
  EXPECT_EQ(m_harness.route(m_state, raw("POST", url, "{}")).status, 405u);
}

TEST_F(PreviewEndpoint, AnswersOnlyTheAppsOwnWindowAndOnlyForStoredIds) {
  std::string url = store("<p>kept</p>");
  const std::string body = R"({"html":"<p>x</p>","policy":"html"})";
  struct Case {
    const char* label;
    std::string request;
    unsigned status;
  };
  // A missing cookie gives 401; a foreign Origin, Host or Sec-Fetch-Site gives 403 even with a
  // good cookie. The last five pass the guard and miss in the lookup: an id matches whole, so one
  // character less or an added segment finds nothing.
  const Case cases[] = {
      {"post without cookie", raw("POST", "/__vantrel/shell/preview", body, "", false), 401},
      {"get without cookie", raw("GET", url, "", "", false), 401},
      {"post from another origin",
       raw("POST", "/__vantrel/shell/preview", body, "Origin: http://127.0.0.1:9999\r\n"), 403},
      {"get from another origin", raw("GET", url, "", "Origin: https://example.com\r\n"), 403},
      {"get from another site", raw("GET", url, "", "Sec-Fetch-Site: cross-site\r\n"), 403},
      {"get for a foreign host", raw("GET", url, "", "Host: example.com\r\n"), 403},
      {"get from the app's frame", raw("GET", url, "", "Sec-Fetch-Site: same-origin\r\n"), 200},
      {"unknown id", raw("GET", "/__vantrel/preview/0123456789abcdef0123456789abcdef", ""), 404},
      {"no id", raw("GET", "/__vantrel/preview", ""), 404},
      {"empty id", raw("GET", "/__vantrel/preview/", ""), 404},
      {"id with more path", raw("GET", url + "/x", ""), 404},
      {"id prefix", raw("GET", url.substr(0, url.size() - 1), ""), 404},
  };
  for (const Case& c : cases) {
    Reply reply = m_harness.route(m_state, c.request);
    EXPECT_EQ(reply.status, c.status) << c.label << ": " << reply.body;
    if (c.status == 404) {
      EXPECT_EQ(reply.body, R"({"error":"not_found","message":"No such preview"})") << c.label;
    }
  }
  // Outside the prefix the main page answers as for any other path.
  EXPECT_NE(get("/__vantrel/previews").body,
            R"({"error":"not_found","message":"No such preview"})");
}

TEST_F(PreviewEndpoint, DropsTheOldestDocumentAtSixtyFiveDocumentsAndAtSixtyFourMebibytes) {
  std::vector<std::string> urls;
  // One more than the 64 that fit: storing number 64 pushes out number 0, and 1 to 64 remain.
  for (int i = 0; i < 65; ++i) urls.push_back(store("<p>" + std::to_string(i) + "</p>"));
  EXPECT_EQ(get(urls[0]).status, 404u);
  EXPECT_EQ(get(urls[1]).body, "<p>1</p>");
  EXPECT_EQ(get(urls[64]).body, "<p>64</p>");

  // Four 15 MiB documents fit; the fifth makes room by dropping from the
  // oldest on, the small ones and then the first big one.
  const std::string big(15 * 1024 * 1024, 'b');
  std::vector<std::string> bigs;
  // Each is 15 MiB plus one digit. The first four each push out a small document by count, leaving
  // 5 to 64. The fifth would bring the bytes past 75 MiB, so those 60 go first, and then bigs[0],
  // which leaves four big ones at just over 60 MiB.
  for (int i = 0; i < 5; ++i) bigs.push_back(store(big + std::to_string(i)));
  EXPECT_EQ(get(bigs[0]).status, 404u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(get(bigs[i]).body, big + std::to_string(i)) << i;
  EXPECT_EQ(get(urls[64]).status, 404u);
}

TEST(PreviewStore, KeepsADocumentThatExactlyFillsTheCapAndDropsOnlyAsManyAsNeeded) {
  PreviewStore store(3, 10);
  std::string a = store.add({"aaaa", PreviewPolicy::html});
  std::string b = store.add({"bbbbbb", PreviewPolicy::html_scripts});
  ASSERT_TRUE(store.find(a) && store.find(b)) << "10 bytes fill the cap exactly";
  EXPECT_EQ(store.find(b)->policy, PreviewPolicy::html_scripts);
  // 4 + 6 + 1 is 11 bytes, one over the cap of 10; dropping a leaves 7, so b can stay.
  std::string c = store.add({"c", PreviewPolicy::html});
  EXPECT_FALSE(store.find(a));
  EXPECT_TRUE(store.find(b) && store.find(c));
  // Empty documents add no bytes, so e breaks the count alone: b, c, d and e would be four
  // documents at 7 bytes.
  std::string d = store.add({"", PreviewPolicy::html});
  std::string e = store.add({"", PreviewPolicy::html});
  EXPECT_FALSE(store.find(b)) << "three documents at most";
  EXPECT_TRUE(store.find(c) && store.find(d) && store.find(e));
  EXPECT_FALSE(store.find(""));
}

}  // namespace
}  // namespace vantrel::server
