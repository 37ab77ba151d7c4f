/*
 * Pins down the small helpers that build replies and vet requests: JSON and empty replies, header
 * values, prefix matching, bounded body reading and splitting of request targets. They are plain
 * functions called directly, with no server running; only the body reader is a coroutine and needs
 * an event loop of its own. Expected bodies are compared as whole texts, so key order and escaping
 * are part of what is checked.
 */
#include "server/reply.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/detached.hpp>

#include "server/request.hpp"

namespace vantrel::server {
namespace {

// A prefix must end where a path segment ends: "/api/v1" covers "/api/v1/tasks" and
// "/api/v1?since=3" but not "/api/v10". Case counts.
TEST(PathHasPrefix, MatchesThePrefixAloneOrFollowedBySlashOrQuery) {
  struct Case {
    const char* text;
    const char* prefix;
    bool expected;
  };
  const Case cases[] = {
      {"/api/v1", "/api/v1", true},
      {"/api/v1/tasks", "/api/v1", true},
      {"/api/v1?since=3", "/api/v1", true},
      {"/api/v10", "/api/v1", false},
      {"/api/v1x", "/api/v1", false},
      {"/API/v1", "/api/v1", false},
      {"/api", "/api/v1", false},
      {"/__vantrel/shell/update/check", "/__vantrel/shell/update", true},
      {"/__vantrel/shell/updates", "/__vantrel/shell/update", false},
  };
  for (const Case& c : cases) EXPECT_EQ(path_has_prefix(c.text, c.prefix), c.expected) << c.text;
}

TEST(JsonError, WritesCodeThenMessageWithTheMessageEscaped) {
  Reply reply = json_error(403, ErrorCode::forbidden, "host \"a\\b\"\t\x01 not allowed");
  EXPECT_EQ(reply.status, 403u);
  ASSERT_EQ(reply.headers.size(), 1u);
  EXPECT_EQ(reply.headers[0].name, "content-type");
  EXPECT_EQ(reply.headers[0].value, "application/json");
  EXPECT_EQ(reply.body,
            R"({"error":"forbidden","message":"host \"a\\b\"\t\u0001 not allowed"})");
}

TEST(JsonError, TurnsBadUtf8InAMessageIntoReplacementCharacters) {
  // 0xff cannot occur in UTF-8, so it is replaced by U+FFFD, whose bytes are ef bf bd, and the
  // error still reaches the client.
  Reply reply = json_error(400, ErrorCode::bad_request, "bad \xff byte");
  EXPECT_EQ(reply.body, "{\"error\":\"bad_request\",\"message\":\"bad \xef\xbf\xbd byte\"}");
}

TEST(EmptyReply, HasNoBodyAndClosesTheConnection) {
  Reply reply = empty_reply(401);
  EXPECT_EQ(reply.status, 401u);
  EXPECT_TRUE(reply.body.empty());
  ASSERT_EQ(reply.headers.size(), 1u);
  EXPECT_EQ(reply.headers[0].name, "connection");
  EXPECT_EQ(reply.headers[0].value, "close");
}

TEST(JsonReply, WritesObjectsWithSortedKeysAndLeavesAnUnwritableValueEmpty) {
  // The keys are sorted at both levels, whatever order they were given in.
  Reply sorted = json_reply(nlohmann::json{{"zeta", 1}, {"alpha", {{"b", 2}, {"a", 1}}}});
  EXPECT_EQ(sorted.status, 200u);
  EXPECT_EQ(sorted.body, R"({"alpha":{"a":1,"b":2},"zeta":1})");
  EXPECT_EQ(*sorted.header("Content-Type"), "application/json");

  // A json value can hold invalid UTF-8, but writing it out fails; the reply keeps its 200 and has
  // an empty body.
  Reply broken = json_reply(nlohmann::json("not \xff utf-8"));
  EXPECT_EQ(broken.status, 200u);
  EXPECT_TRUE(broken.body.empty());
}

// A bad value drops the whole header and is not trimmed or escaped: c to f disappear, and only a
// and b are left.
TEST(AddHeader, LeavesOutValuesThatAreNotHeaderText) {
  Reply reply;
  reply.add_header("a", "text/html; charset=utf-8");
  reply.add_header("b", "tab\tis fine");
  reply.add_header("c", "split\r\nset-cookie: x=1");
  // The length is given because a plain C string would end at the NUL and leave "nul", which is
  // valid header text.
  reply.add_header("d", std::string_view("nul\0byte", 8));
  reply.add_header("e", std::string_view("del\x7f", 4));
  reply.add_header("f", "caf\xc3\xa9");
  ASSERT_EQ(reply.headers.size(), 2u);
  EXPECT_EQ(reply.headers[0].name, "a");
  EXPECT_EQ(reply.headers[1].name, "b");
}

// Runs the reader to its end on a loop of its own. The coroutine writes to locals by reference,
// which holds because run() returns only after it has finished.
Result<std::string> read_all(std::string_view bytes, size_t limit) {
  boost::asio::io_context io;
  BufferedBody body(bytes);
  std::optional<Result<std::string>> out;
  boost::asio::co_spawn(
      io, [&]() -> boost::asio::awaitable<void> { out.emplace(co_await read_body(body, limit)); },
      boost::asio::detached);
  io.run();
  return std::move(*out);
}

// The limit is inclusive: 8192 bytes pass, 8193 fail, and an empty body is a valid result.
TEST(ReadBody, AcceptsExactlyTheLimitAndRefusesOneByteMore) {
  const std::string at_limit(8192, 'x');
  Result<std::string> exact = read_all(at_limit, 8192);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(*exact, at_limit);
  EXPECT_FALSE(read_all(at_limit + "y", 8192).ok());
  Result<std::string> empty = read_all("", 8192);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// Each byte value in each place of a text that spans two whole words and a
// tail: only tab and space to tilde are header text, wherever they stand.
TEST(HeaderText, EveryByteInEveryPlace) {
  const std::string clean = "session=0123456789";  // 18 bytes: 8 + 8 + 2
  ASSERT_TRUE(is_header_text(clean));
  ASSERT_TRUE(is_header_text(""));
  for (size_t at = 0; at < clean.size(); ++at) {
    for (int b = 0; b < 256; ++b) {
      std::string text = clean;
      text[at] = static_cast<char>(b);
      // Judged on the int, since a char may be signed and would turn 128 to 255 negative.
      const bool allowed = b == '\t' || (b >= 0x20 && b <= 0x7e);
      EXPECT_EQ(is_header_text(text), allowed) << "byte " << b << " at " << at;
    }
  }
  // Tabs beside a forbidden byte in the same word, and 0xff before a good byte.
  EXPECT_TRUE(is_header_text("a\tb\tc\td\te\tf"));
  // The first eight bytes hold three tabs beside the 0x01, so allowed tabs must not hide it.
  EXPECT_FALSE(is_header_text("a\tb\tc\x01\te\tf"));
  EXPECT_FALSE(is_header_text(std::string("abcdefg\xff") + "hijklmno"));
  // Joined from two strings because the digits would otherwise be read as part of the \xff escape.
  EXPECT_FALSE(is_header_text(std::string("\xff") + "1234567"));
}

// Nothing is decoded: %20 stays as sent. "/x?" has an empty query while "/x" has none, and the two
// must stay distinct.
TEST(ParseRequestUri, SplitsPathAndQueryAsSent) {
  auto uri = parse_request_uri("/__vantrel/session?nonce=a%20b&x");
  ASSERT_TRUE(uri);
  EXPECT_EQ(uri->path, "/__vantrel/session");
  EXPECT_EQ(uri->target, "/__vantrel/session?nonce=a%20b&x");
  EXPECT_EQ(uri->query, "nonce=a%20b&x");

  auto bare = parse_request_uri("/x?");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->target, "/x?");
  EXPECT_EQ(bare->query, "");
  EXPECT_EQ(parse_request_uri("/x")->query, std::nullopt);

  // A target has to start with "/", which rules out "*" and full URLs; spaces, control bytes and
  // 0x7f are refused anywhere in it.
  for (const char* bad : {"", "*", "http://127.0.0.1/api/v1", "/a b", "/a\r\n", "/a\x7f", "/\t"})
    EXPECT_FALSE(parse_request_uri(bad)) << bad;
}

}  // namespace
}  // namespace vantrel::server
