/*
 * Covers the decisions made about addresses: whether two share an origin, whether a navigation
 * stays in the page, what a request for a new window becomes, and whether an outside address is
 * launched. Navigation and new windows are judged against k_base and answer leave for addresses
 * that belong elsewhere. decide_external takes no base and returns, next to its verdict, the text
 * to log.
 */
#include "window/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

constexpr const char* k_base = "http://127.0.0.1:4100/";

TEST(SameOrigin, ComparesSchemeHostAndEffectivePortOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:4100/#/settings/about", k_base, true},
      {"http://127.0.0.1:4100/a?b=c#d", "http://user:pw@127.0.0.1:4100/x", true},
      {"http://localhost:4100/", k_base, false},
      {"http://127.0.0.1:4101/", k_base, false},
      {"https://127.0.0.1:4100/", k_base, false},
      {"https://example.com/", "https://example.com:443/x", true},
      {"http://example.com/", "http://example.com:80/", true},
      {"http://example.com:443/", "https://example.com/", false},
      {"HTTP://EXAMPLE.com/", "http://example.com/", true},
      {"mailto:a@example.com", "mailto:b@example.com", true},  // no host, no port
      {"mailto:a@example.com", k_base, false},
      {"not a url", "not a url", false},
      {"", k_base, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " vs " << c.b;
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(same_origin(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

TEST(Navigation, StaysInsideTheOriginAndSendsTheRestOut) {
  // Having no host is not enough to stay: mailto leaves, while about:blank is allowed.
  struct Case {
    const char* url;
    NavigationVerdict verdict;
  } cases[] = {
      {"http://127.0.0.1:4100/#/settings/about", NavigationVerdict::allow},
      {"http://127.0.0.1:4100/__vantrel/session?nonce=ab", NavigationVerdict::allow},
      {"http://localhost:4100/", NavigationVerdict::leave},
      {"https://example.com/docs", NavigationVerdict::leave},
      {"mailto:someone@example.com", NavigationVerdict::leave},
      // Documents a frame makes for itself never reach the opener.
      {"about:blank", NavigationVerdict::allow},
      {"about:srcdoc", NavigationVerdict::allow},
      {"data:text/html,<p>x</p>", NavigationVerdict::allow},
      {"blob:http://127.0.0.1:4100/0f1e", NavigationVerdict::allow},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.url, k_base), c.verdict) << c.url;
}

TEST(NewWindow, OpensAppWindowsForTheOriginAndNeverItsApi) {
  // A detached window needs exactly one non-empty id after the kind; chat/ and chat/a/b fall back
  // to a popup. The API path is matched as a whole segment after percent-decoding: %61pi reads as
  // api and is refused, while /apis is an ordinary page. A window route on another origin still
  // leaves.
  struct Case {
    const char* url;
    NewWindowVerdict verdict;
  } cases[] = {
      {"http://127.0.0.1:4100/#/settings", NewWindowVerdict::popup},
      {"http://127.0.0.1:4100/#/window/chat/abc", NewWindowVerdict::detached},
      {"http://127.0.0.1:4100/#/window/chat/", NewWindowVerdict::popup},
      {"http://127.0.0.1:4100/#/window/chat/a/b", NewWindowVerdict::popup},
      {"http://127.0.0.1:4100/api/v1/artifacts/7/content", NewWindowVerdict::refuse},
      {"http://127.0.0.1:4100/%61pi/v1/artifacts/7/content", NewWindowVerdict::refuse},
      {"http://127.0.0.1:4100/api", NewWindowVerdict::refuse},
      {"http://127.0.0.1:4100/apis", NewWindowVerdict::popup},
      {"https://github.com/o/r/pull/1", NewWindowVerdict::leave},
      {"http://localhost:4100/#/window/chat/abc", NewWindowVerdict::leave},
      {"tel:+15550100", NewWindowVerdict::leave},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_new_window(c.url, k_base).verdict, c.verdict) << c.url;

  auto detached = decide_new_window("http://127.0.0.1:4100/#/window/task/t-9", k_base);
  // The route is optional, so it must be present before the lines below dereference it.
  ASSERT_TRUE(detached.route);
  EXPECT_EQ(detached.route->kind, "task");
  EXPECT_EQ(detached.route->id, "t-9");
}

TEST(External, LaunchesOnlyWebLinksAndLogsNoMoreThanSchemeAndHost) {
  struct Case {
    const char* url;
    ExternalVerdict verdict;
    const char* log_text;
  } cases[] = {
      {"https://example.com/verify?code=secret#x", ExternalVerdict::launch, "https://example.com"},
      {"http://user:pw@Example.COM:8080/p", ExternalVerdict::launch, "http://example.com"},
      {"mailto:someone@example.com?subject=code", ExternalVerdict::block, "mailto"},
      {"file:///etc/passwd", ExternalVerdict::block, "file"},
      {"javascript:alert(1)", ExternalVerdict::block, "javascript"},
      {"weird stuff with spaces", ExternalVerdict::block, "an address that does not parse"},
  };
  for (const auto& c : cases) {
    auto d = decide_external(c.url);
    EXPECT_EQ(d.verdict, c.verdict) << c.url;
    EXPECT_EQ(d.log_text, c.log_text) << c.url;
  }
}

}  // namespace
}  // namespace vantrel
