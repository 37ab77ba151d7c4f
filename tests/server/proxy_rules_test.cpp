// The proxy's and the task files' pure decisions, from tables.

#include <gtest/gtest.h>

#include <boost/beast/http/message.hpp>

#include <string>
#include <utility>
#include <vector>

#include "server/task_files.hpp"
#include "server/upstream_headers.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace vantrel::server {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// insert keeps repeated names where set would replace the earlier field. Beast puts a repeat right
// after the last field of that name, ignoring case, not at the end of the list.
RequestHead head_with(const Fields& fields) {
  RequestHead head;
  for (const auto& [name, value] : fields) head.insert(name, value);
  return head;
}

Fields as_list(const boost::beast::http::fields& fields) {
  Fields out;
  for (const auto& f : fields) out.emplace_back(f.name_string(), f.value());
  return out;
}

TEST(FilterSubprotocols, DropsTokenItemsAndEmptyItemsAndKeepsTheOrder) {
  struct Case {
    Fields in;
    std::vector<std::string> out;
  };
  // Fields of the name are read in any letter case and split at commas: " b ,, a ," gives b and a
  // once blanks are trimmed and empty items dropped, and the second field adds c.
  const std::vector<Case> cases{
      {{{"Sec-WebSocket-Protocol", "vantrel.v1, vantrel-token.x"}}, {"vantrel.v1"}},
      {{{"Sec-WebSocket-Protocol", "vantrel-token.via-proxy"}}, {}},
      {{{"Sec-WebSocket-Protocol", "vantrel-token."}}, {}},
      {{{"Sec-WebSocket-Protocol", " b ,, a ,"}, {"sec-websocket-protocol", "c"}}, {"b", "a", "c"}},
      // Case matters for the prefix.
      {{{"Sec-WebSocket-Protocol", "Vantrel-Token.x"}}, {"Vantrel-Token.x"}},
      // A value that is not header text is skipped whole.
      {{{"Sec-WebSocket-Protocol", "caf\xc3\xa9"}, {"Sec-WebSocket-Protocol", "ok"}}, {"ok"}},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_subprotocols(head_with(c.in)), c.out);
}

TEST(UpstreamHeaders, ReplacesThePagesCredentialsAndAppendsTheSupervisors) {
  // Host, Authorization and the subprotocol offer are built anew and appended with lowercase
  // names; Cookie is dropped without a replacement.
  RequestHead head = head_with({{"Host", "127.0.0.1:5000"},
                                {"Accept", "application/json"},
                                {"Cookie", "vantrel_session_5000=secret"},
                                {"Authorization", "Bearer via-proxy"},
                                {"X-Twice", "1"},
                                {"Sec-WebSocket-Protocol", "vantrel.v1, vantrel-token.via-proxy"},
                                {"X-Twice", "2"}});
  EXPECT_EQ(as_list(upstream_headers(head, "127.0.0.1:7000", "tok")),
            (Fields{{"Accept", "application/json"},
                    {"X-Twice", "1"},
                    {"X-Twice", "2"},
                    {"host", "127.0.0.1:7000"},
                    {"authorization", "Bearer tok"},
                    {"sec-websocket-protocol", "vantrel.v1"}}));
}

TEST(UpstreamHeaders, LeavesOutABuiltValueThatIsNotValid) {
  // Filtering leaves no subprotocol here, so that header is left out rather than sent empty. The
  // line break in the token would begin a new header, so authorization is left out too, while host
  // still goes.
  RequestHead head = head_with({{"Sec-WebSocket-Protocol", "vantrel-token.x"}});
  EXPECT_EQ(as_list(upstream_headers(head, "h:1", "line\r\nX-Evil: 1")), (Fields{{"host", "h:1"}}));
  // Bytes above 0x7F are valid in a built value.
  EXPECT_EQ(as_list(upstream_headers(head, "h:1", "t\xc3\xa9")),
            (Fields{{"host", "h:1"}, {"authorization", "Bearer t\xc3\xa9"}}));
}

TEST(UpstreamRequestText, WritesTheFieldsOfTheBodiedPathInOneHead) {
  struct Case {
    Fields in;
    bool close;
    std::string out;
  };
  // In the first case x-twice moves up behind X-Twice because Beast groups equal names, and the
  // built fields follow the page's own. The page's Connection and Keep-Alive vanish, and
  // Connection: close is written last.
  const std::vector<Case> cases{
      {{{"Host", "127.0.0.1:5000"},
        {"Connection", "keep-alive"},
        {"Cookie", "vantrel_session_5000=secret"},
        {"X-Twice", "1"},
        {"Accept", "*/*"},
        {"x-twice", "2"},
        {"Keep-Alive", "5"}},
       true,
       "GET /api/v1/tasks?q=1 HTTP/1.1\r\nX-Twice: 1\r\nx-twice: 2\r\nAccept: */*\r\n"
       "host: 127.0.0.1:7000\r\nauthorization: Bearer tok\r\nConnection: close\r\n\r\n"},
      // The event stream keeps its upgrade fields and gets no close.
      {{{"Connection", "Upgrade"},
        {"Upgrade", "websocket"},
        {"Authorization", "Bearer via-proxy"},
        {"Sec-WebSocket-Protocol", "vantrel.v1, vantrel-token.via-proxy"}},
       false,
       "GET /api/v1/tasks?q=1 HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "host: 127.0.0.1:7000\r\nauthorization: Bearer tok\r\n"
       "sec-websocket-protocol: vantrel.v1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    RequestHead head = head_with(c.in);
    EXPECT_EQ(upstream_request_text("GET", "/api/v1/tasks?q=1", head, "127.0.0.1:7000", "tok",
                                    c.close),
              c.out);
    // The same fields as the path that streams a body up.
    auto fields = upstream_headers(head, "127.0.0.1:7000", "tok");
    // The stripping has to come before Connection is set, or the new value would be removed too.
    // The upgrade case skips both, since it would lose the Connection and Upgrade fields its
    // handshake needs.
    if (c.close) {
      strip_hop_by_hop(fields);
      fields.set(boost::beast::http::field::connection, "close");
    }
    std::string text = "GET /api/v1/tasks?q=1 HTTP/1.1\r\n";
    for (const auto& f : fields)
      text.append(f.name_string()).append(": ").append(f.value()).append("\r\n");
    EXPECT_EQ(text + "\r\n", c.out);
  }
  // A token that would break the head leaves authorization out.
  EXPECT_EQ(upstream_request_text("GET", "/", RequestHead{}, "h:1", "t\r\nX-Evil: 1", true),
            "GET / HTTP/1.1\r\nhost: h:1\r\nConnection: close\r\n\r\n");
}

TEST(StripHopByHop, RemovesEveryValueOfTheListedNamesOnly) {
  boost::beast::http::fields fields;
  // Matching is by name alone: both Connection fields go, but X-Named stays although the first one
  // lists it.
  for (const auto& [n, v] : Fields{{"Connection", "keep-alive, X-Named"},
                                   {"Keep-Alive", "5"},
                                   {"Proxy-Connection", "x"},
                                   {"Transfer-Encoding", "chunked"},
                                   {"TE", "trailers"},
                                   {"Trailer", "X"},
                                   {"Upgrade", "websocket"},
                                   {"Connection", "close"},
                                   {"Content-Length", "3"},
                                   {"X-Named", "stays"}})
    fields.insert(n, v);
  strip_hop_by_hop(fields);
  EXPECT_EQ(as_list(fields), (Fields{{"Content-Length", "3"}, {"X-Named", "stays"}}));
}

TEST(UpstreamAddress, WritesTheConnectAddressAndTheAuthority) {
  struct Case {
    SupervisorConnection in;
    std::string host, connect, authority;
  };
  // The brackets of an IPv6 literal are taken off in host and kept where a port follows. Port 80
  // is the http default, so the authority leaves it out while connect still names it.
  const std::vector<Case> cases{
      {{"127.0.0.1", 7000, "t"}, "127.0.0.1", "127.0.0.1:7000", "127.0.0.1:7000"},
      {{"[::1]", 7000, "t"}, "::1", "[::1]:7000", "[::1]:7000"},
      {{"localhost", 80, "t"}, "localhost", "localhost:80", "localhost"},
  };
  for (const Case& c : cases) {
    auto address = upstream_address(c.in);
    ASSERT_TRUE(address) << c.in.host;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->connect, c.connect);
    EXPECT_EQ(address->authority, c.authority);
  }
  EXPECT_FALSE(upstream_address({"127.0.0.1", 0, "t"}));
  EXPECT_FALSE(upstream_address({"", 7000, "t"}));
}

TEST(EventStream, IsAnUpgradeToTheEventsPathItsSubPathsOrItsQuery) {
  // After "events" the path has to end or go on with ? or /, so eventsx is not taken. The second
  // argument tells whether the request is an upgrade.
  EXPECT_TRUE(is_event_stream("/api/v1/events", true));
  EXPECT_TRUE(is_event_stream("/api/v1/events?since=4", true));
  EXPECT_TRUE(is_event_stream("/api/v1/events/x", true));
  EXPECT_FALSE(is_event_stream("/api/v1/eventsx", true));
  EXPECT_FALSE(is_event_stream("/api/v1/events", false));
}

TEST(DotSegments, AreFoundPlainOrEscapedInThePathOnly) {
  // A segment is judged with its escapes decoded, and %2f, %5c and a backslash end a segment as /
  // does: ..%2fx is read as ../x.
  for (const char* yes : {"/api/v1/..", "/api/v1/../x", "/api/v1/./x", "/api/v1/%2e%2e/x", "/api/v1/%2E./x",
                          "/api/v1/..%2fx", "/api/v1/..%2Fx", "/api/v1/x/%2e", "/api/v1/..\\x",
                          "/api/v1/..%5cx", "/api/v1/x/..?q=1", "/api/v1//../x"})
    EXPECT_TRUE(has_dot_segment(yes)) << yes;
  // Three dots, or dots with other characters, are ordinary names: %2ex is .x. What follows ? is
  // not looked at, and an incomplete escape stays as text, so %2e%2 is not two dots.
  for (const char* no : {"/api/v1/tasks", "/api/v1/...", "/api/v1/a..b", "/api/v1/.hidden", "/api/v1/x.",
                         "/api/v1/%2e%2e%2e", "/api/v1/%2ex", "/api/v1/x?path=../y", "/api/v1/x?%2e%2e",
                         "/api/v1/%2", "/api/v1/%2e%2"})
    EXPECT_FALSE(has_dot_segment(no)) << no;
}

TEST(RawContent, CoversTheOperationsThatServeAgentBytes) {
  // A query is ignored, but the id may not be empty and the path must end where the pattern does.
  for (const char* yes : {"/api/v1/artifacts/a1/content", "/api/v1/artifacts/a1/content?download=1",
                          "/api/v1/tasks/t1/files.zip", "/api/v1/chats/c1/file?name=x.html",
                          "/api/v1/tickets/k1/attachments/a2"})
    EXPECT_TRUE(is_raw_content_path(yes)) << yes;
  for (const char* no : {"/api/v1/artifacts/a1", "/api/v1/tasks/t1/files", "/api/v1/tasks//files.zip",
                         "/api/v1/tickets/k1/attachments", "/api/v1/artifacts/a1/content/x"})
    EXPECT_FALSE(is_raw_content_path(no)) << no;
}

TEST(TaskFilePath, AcceptsOnlyATaskZipAnArtifactsContentOrAChatFileWithASafeId) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // The id may hold letters, digits, -, _ and escapes but no plain dot, and the last segment has
  // to fit the kind: files.zip for tasks, content for artifacts, file for chats. Escapes are also
  // judged decoded: %2e%2e is refused, while %2e%2ex is ..x, an ordinary name, and passes.
  const std::vector<Case> cases{
      {"/api/v1/tasks/t-1_%20A/files.zip", true},
      {"/api/v1/artifacts/a1/content", true},
      {"/api/v1/tasks/t1/files.zip?x=1", true},
      {"/api/v1/tasks/t1/files.zip/", false},
      {"/api/v1/tasks//files.zip", false},
      {"/api/v1/tasks/t.1/files.zip", false},
      {"/api/v1/artifacts/a1/files.zip", false},
      {"/api/v1/tasks/t1/content", false},
      {"/api/v1/Tasks/t1/files.zip", false},
      {"api/v1/tasks/t1/files.zip", false},
      {"/api/v1/tasks/t1", false},
      {"/api/v2/tasks/t1/files.zip", false},
      {"/api/v1/chats/c-1/file?name=run.sh", true},
      {"/api/v1/chats/c1/file", true},
      {"/api/v1/chats/c.1/file?name=x", false},
      {"/api/v1/chats/c1/files.zip", false},
      {"/api/v1/chats/c1/file/x", false},
      {"/api/v1/tasks/t1/file", false},
      // Encoded dot segments, refused as the proxy refuses them.
      {"/api/v1/artifacts/%2e%2e/content", false},
      {"/api/v1/artifacts/%2E%2e/content", false},
      {"/api/v1/tasks/%2e/files.zip", false},
      {"/api/v1/chats/%2E/file?name=x", false},
      {"/api/v1/artifacts/a%2f%2e%2e/content", false},
      {"/api/v1/artifacts/%2e%2ex/content", true},
      {"/api/v1/artifacts/a1/content?p=%2e%2e", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_task_file_path(c.path), c.accepted) << c.path;
}

TEST(SanitizeFileName, KeepsTheLastPieceWithoutReservedOrControlCharacters) {
  struct Case {
    std::string in, out;
  };
  // Outer spaces go first and outer dots after them, in a single pass: " . x . " becomes ". x ."
  // and then " x ", with its spaces kept. A control character turns into _ while an invisible one
  // is removed, and a name with nothing left becomes download.
  const std::vector<Case> cases{
      {"../../x", "x"},
      {"a\\b/c", "c"},
      {"..", "download"},
      {"dir/", "download"},
      {" . x . ", " x "},
      {"a:b*c?.txt", "a_b_c_.txt"},
      {"\tname\x01", "_name_"},
      {"  ..report.pdf..  ", "report.pdf"},
      {"caf\xc3\xa9\xc2\x85.txt", "caf\xc3\xa9_.txt"},
      {std::string(250, 'n'), std::string(200, 'n')},
      // Invisible characters go, wherever they are.
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"\u2066a\u2069\u200Eb\u200F\u061C.txt", "ab.txt"},
      {"\uFEFFnotes\u200B.md\u2060", "notes.md"},
      {"\u00ADsoft\u00ADhyphen", "softhyphen"},
      {"\u202E", "download"},
      {"\u202E.\u200B.", "download"},
      {"a\U000E0041b", "ab"},
      // Cut to fit a file name with the atomic write's temporary suffix.
      {std::string(300, 'n') + ".txt", std::string(196, 'n') + ".txt"},
      {repeat("\u6F22", 80) + ".txt", repeat("\u6F22", 78) + ".txt"},
      {repeat("\u6F22", 79) + ".txt", repeat("\u6F22", 78) + ".txt"},
      {repeat("\u6F22", 78) + ".txt", repeat("\u6F22", 78) + ".txt"},
      {repeat("\U0001F600", 70) + ".json", repeat("\U0001F600", 58) + ".json"},
      {"a" + repeat("\u00E9", 150), "a" + repeat("\u00E9", 118)},
      {repeat("\u6F22", 90) + "." + std::string(20, 'x'), repeat("\u6F22", 79)},
      {repeat("\u6F22", 77) + " . x.txt", repeat("\u6F22", 77) + ".txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

TEST(SanitizeFileName, EveryResultLeavesRoomForTheTemporarySuffix) {
  // Each stem is over a limit before a type is added (260, 360, 360 and 390 bytes), so all 20
  // names are really cut. With the wider characters the cut could fall inside one, which the UTF-8
  // check would catch.
  for (const std::string& stem : {std::string(260, 'a'), repeat("\u6F22", 120),
                                  repeat("\U0001F600", 90), repeat("a\u00E9", 130)}) {
    for (const char* type : {"", ".txt", ".gz", ".verylongtypename", ".\u6F22\u6F22"}) {
      std::string name = sanitize_file_name(stem + type);
      // 255 bytes is the usual limit for one file name on Linux, and name and temporary suffix
      // have to fit in it together.
      EXPECT_LE(name.size() + k_atomic_temp_suffix_bytes, 255u) << name;
      EXPECT_LE(count_chars(name), 200u) << name;
      EXPECT_TRUE(is_valid_utf8(name)) << name;
      EXPECT_TRUE(name.ends_with(type)) << name;
    }
  }
}

TEST(RunsAsProgram, ByTypeOrByFirstBytes) {
  // The first bytes are empty here, so the type decides alone, and its letter case does not
  // matter, as run.SH and a.AppImage show.
  for (const char* name : {"x.desktop", "run.SH", "a.AppImage", "b.jar", "c.exe", "d.run", "e.bin"})
    EXPECT_TRUE(runs_as_program(name, "")) << name;
  // With no type the bytes decide: the starts of an ELF file, a script and a Windows program. The
  // literal is in two parts because E is a hex digit and would be read into the \x7f escape.
  EXPECT_TRUE(runs_as_program("notes", "\x7f" "ELF"));
  EXPECT_TRUE(runs_as_program("notes", "#!/b"));
  EXPECT_TRUE(runs_as_program("notes", "MZ\x90"));
  EXPECT_FALSE(runs_as_program("report.pdf", "%PDF"));
  EXPECT_FALSE(runs_as_program("files.zip", "PK\x03\x04"));
}

}  // namespace
}  // namespace vantrel::server
