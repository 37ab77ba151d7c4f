/*
 * Checks the two tests a request head must pass, on heads built in memory without a server.
 * head_framing judges form: whether the port, the lengths and the transfer coding can be read in
 * one way. guard_request judges origin: whether Host names this machine and whether Origin and
 * Sec-Fetch-Site agree with it. A host may pass one and fail the other, as example.com:80 does.
 */
#include "server/guard.hpp"
#include "server/request.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::server {
namespace {

struct GuardCase {
  // A list of pairs and not a map, because some rows repeat a header and their order matters.
  std::vector<std::pair<std::string, std::string>> headers;
  const char* expected;  // nullptr: passes
};

// Builds the same GET for every row, so the headers are all that varies. insert() keeps earlier
// fields of the same name, where set() would replace them and the rows with two Hosts or two
// lengths would test nothing.
RequestHead head_with(const std::vector<std::pair<std::string, std::string>>& headers) {
  RequestHead head;
  head.method(boost::beast::http::verb::get);
  head.target("/api/v1/tasks");
  for (const auto& [name, value] : headers) head.insert(name, value);
  return head;
}

TEST(GuardRequest, AcceptsLoopbackHostsOnly) {
  // The reason quotes the value as sent, so an empty Host leaves two spaces in "host  not
  // allowed". Names are matched whole or by the ending ".localhost", which lets app.localhost
  // through but not xlocalhost or localhost.example.com. Values with bytes outside printable ASCII
  // are replaced in the text, and the control byte 0x01 counts among them.
  const GuardCase cases[] = {
      {{{"Host", "127.0.0.1:51234"}}, nullptr},
      {{{"Host", "127.0.0.1"}}, nullptr},
      {{{"Host", "[::1]:51234"}}, nullptr},
      {{{"Host", "localhost:51234"}}, nullptr},
      {{{"Host", "LOCALHOST:51234"}}, nullptr},
      {{{"Host", "app.localhost:51234"}}, nullptr},
      {{{"Host", ".localhost"}}, nullptr},
      {{}, "missing Host header"},
      {{{"Host", ""}}, "host  not allowed"},
      {{{"Host", "[::1"}}, "host [::1 not allowed"},
      {{{"Host", "localhost.:51234"}}, "host localhost.:51234 not allowed"},
      {{{"Host", "localhost.example.com"}}, "host localhost.example.com not allowed"},
      {{{"Host", "xlocalhost"}}, "host xlocalhost not allowed"},
      {{{"Host", "127.0.0.2:51234"}}, "host 127.0.0.2:51234 not allowed"},
      {{{"Host", "0.0.0.0:51234"}}, "host 0.0.0.0:51234 not allowed"},
      {{{"Host", "example.com:51234"}}, "host example.com:51234 not allowed"},
      {{{"Host", "example.com"}}, "host example.com not allowed"},
      {{{"Host", "local\xc3\xa9host"}}, "host <non-ASCII value> not allowed"},
      {{{"Host", "127.0.0.1\x01"}}, "host <non-ASCII value> not allowed"},
      // Only the first Host counts.
      {{{"Host", "127.0.0.1"}, {"Host", "example.com"}}, nullptr},
  };
  for (const GuardCase& c : cases) {
    auto reason = guard_request(head_with(c.headers));
    std::string label = c.headers.empty() ? "(none)" : c.headers[0].second;
    if (c.expected == nullptr) {
      EXPECT_EQ(reason, std::nullopt) << label;
    } else {
      EXPECT_EQ(reason, std::optional<std::string>(c.expected)) << label;
    }
  }
}

TEST(GuardRequest, RequiresTheOriginThatHostNamesAndASameOriginFetchSite) {
  const std::string host = "127.0.0.1:51234";
  const GuardCase cases[] = {
      {{{"Host", host}, {"Origin", "http://127.0.0.1:51234"}}, nullptr},
      {{{"Host", host}, {"Origin", "https://127.0.0.1:51234"}}, nullptr},
      {{{"Host", host}, {"Origin", "http://127.0.0.1:51235"}},
       "cross-origin request from http://127.0.0.1:51235"},
      {{{"Host", host}, {"Origin", "null"}}, "cross-origin request from null"},
      {{{"Host", host}, {"Origin", "HTTP://127.0.0.1:51234"}},
       "cross-origin request from HTTP://127.0.0.1:51234"},
      {{{"Host", host}, {"Origin", "http://127.0.0.1"}}, "cross-origin request from http://127.0.0.1"},
      {{{"Host", host}, {"Origin", "http://127.0.0.1:51234\xff"}},
       "cross-origin request from <non-ASCII value>"},
      // The origin is compared with Host as sent, not the lower-cased name.
      {{{"Host", "LOCALHOST:51234"}, {"Origin", "http://localhost:51234"}},
       "cross-origin request from http://localhost:51234"},
      {{{"Host", host}, {"Origin", "http://127.0.0.1:51234"}, {"Origin", "http://evil"}}, nullptr},
      // The host reason wins when both are wrong.
      {{{"Host", "evil:1"}, {"Origin", "http://evil:1"}}, "host evil:1 not allowed"},
      {{{"Host", host}, {"Sec-Fetch-Site", "same-origin"}}, nullptr},
      {{{"Host", host}, {"Sec-Fetch-Site", "none"}}, nullptr},
      {{{"Host", host}, {"Sec-Fetch-Site", "same-site"}}, "same-site request"},
      {{{"Host", host}, {"Sec-Fetch-Site", "cross-site"}}, "cross-site request"},
      {{{"Host", host}, {"Sec-Fetch-Site", "Same-Origin"}}, "Same-Origin request"},
      {{{"Host", host}, {"Sec-Fetch-Site", ""}}, " request"},
  };
  for (const GuardCase& c : cases) {
    auto reason = guard_request(head_with(c.headers));
    // Labels the row by its last header, usually the one under test. back() needs a header to
    // exist, which holds for every row here.
    std::string label = c.headers.back().first + ": " + c.headers.back().second;
    if (c.expected == nullptr) {
      EXPECT_EQ(reason, std::nullopt) << label;
    } else {
      EXPECT_EQ(reason, std::optional<std::string>(c.expected)) << label;
    }
  }
}

TEST(HeadFraming, RefusesHostsWithABadPortAndLengthsGivenTwice) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    HeadFraming expected;
  };
  using enum HeadFraming;
  // ok means well formed, not admitted: a missing Host and "[::1" pass here and are left to
  // guard_request. Ports are judged by value, so 065536 is one above the highest port, 65535,
  // despite its leading zero. A second Host or Content-Length is malformed even when it repeats
  // the first.
  const Case cases[] = {
      {{{"Host", "127.0.0.1:51234"}}, ok},
      {{{"Host", "127.0.0.1"}}, ok},
      {{{"Host", "127.0.0.1:"}}, ok},  // an empty port is allowed
      {{{"Host", "127.0.0.1:65535"}}, ok},
      {{{"Host", "[::1]:51234"}}, ok},
      {{{"Host", "[::1]"}}, ok},
      {{{"Host", "[::1"}}, ok},  // no port: the guard refuses the name
      {{{"Host", "example.com:80"}}, ok},  // a well-formed host: the guard decides
      {{}, ok},
      {{{"Host", "127.0.0.1:abc"}}, malformed},
      {{{"Host", "127.0.0.1:99999"}}, malformed},
      {{{"Host", "127.0.0.1:065536"}}, malformed},
      {{{"Host", "127.0.0.1:P@evil.example"}}, malformed},
      {{{"Host", "127.0.0.1:P/x"}}, malformed},
      {{{"Host", "127.0.0.1:80:80"}}, malformed},
      {{{"Host", "127.0.0.1: 80"}}, malformed},
      {{{"Host", "[::1]:abc"}}, malformed},
      {{{"Host", "[::1]x"}}, malformed},
      {{{"Host", "127.0.0.1"}, {"Host", "127.0.0.1"}}, malformed},
      {{{"Host", "127.0.0.1"}, {"Content-Length", "5"}}, ok},
      {{{"Host", "127.0.0.1"}, {"Content-Length", "5, 5"}}, malformed},
      {{{"Host", "127.0.0.1"}, {"Content-Length", "5"}, {"Content-Length", "5"}}, malformed},
      {{{"Host", "127.0.0.1"}, {"Transfer-Encoding", "chunked"}}, ok},
      {{{"Host", "127.0.0.1"}, {"Transfer-Encoding", "chunked, gzip"}}, malformed},
      {{{"Host", "127.0.0.1"}, {"Transfer-Encoding", "gzip"}}, unsupported_coding},
  };
  for (const Case& c : cases) {
    // Joins every header into the label, since in the rows with repeated fields no single header
    // identifies the case.
    std::string shown;
    for (const auto& [name, value] : c.headers) shown += name + ": " + value + "; ";
    EXPECT_EQ(head_framing(head_with(c.headers)), c.expected) << shown;
  }
}

}  // namespace
}  // namespace vantrel::server
