/*
 * Feeds hand-written discovery, token and ownership files to the parsers and checks which texts
 * they accept and what they take from them. Discovery records name a live process and a loopback
 * URL, and the token file completes them into a connection; the ownership record is read
 * separately and without asking whether its process lives. Tables of cases rewrite the same file
 * in a temporary home before each read. The last tests check how a command line is recognized as a
 * Supervisor's.
 */
#include "supervisor/discovery.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "temp_dir.hpp"
#include "test_files.hpp"
#include "util/process.hpp"

namespace vantrel {
namespace {

using testing::write_text;

// A process id that has just ended and been reaped.
pid_t dead_pid() {
  SpawnOptions options;
  options.program = "/bin/true";
  // The wait below matters: a child that ended but was not reaped stays a zombie, and its pid
  // would still count as existing.
  auto child = spawn_process(options);
  EXPECT_TRUE(child.ok());
  (void)child->wait();
  return child->pid();
}

class DiscoveryFiles : public ::testing::Test {
 protected:
  TempDir m_home;
  // The test's own pid is certain to be alive while the cases run, so it stands for a valid
  // process.
  const int m_pid = static_cast<int>(::getpid());
  void write_discovery(const std::string& text) { write_text(m_home.path() / "supervisor.json", text); }
  void write_token(const std::string& text) { write_text(m_home.path() / "token", text); }
  // The pid is a long long so that values beyond the range of pid_t can be written. Doubled braces
  // in the format are literal ones.
  std::string record(std::string_view url, long long pid) {
    return fmt::format(R"({{"url":"{}","pid":{},"version":"1.2.3"}})", url, pid);
  }
};

TEST_F(DiscoveryFiles, RecordsAreValidOnlyWithALivePidInRangeAndALoopbackHttpUrl) {
  struct Case {
    std::string name;
    std::string text;
    bool valid;
  };
  const std::string ok_url = "http://127.0.0.1:4100";
  // Cases for a bad pid or URL keep the rest of the record valid, so a rejection points at that
  // one value. 2147483648 is one more than a signed 32-bit pid can hold, and a pid written with
  // ".0" is refused although its value is whole.
  const Case cases[] = {
      {"plain", record(ok_url, m_pid), true},
      {"extra key ignored", fmt::format(R"({{"url":"{}","pid":{},"version":"1","port":1}})", ok_url, m_pid), true},
      {"white space around", "\n " + record(ok_url, m_pid) + " \n", true},
      {"other loopback address", record("http://127.3.2.1:4100", m_pid), true},
      {"ipv6 loopback", record("http://[::1]:4100", m_pid), true},
      {"localhost", record("http://LocalHost:4100/", m_pid), true},
      {"pid 0", record(ok_url, 0), false},
      {"pid -1", record(ok_url, -1), false},
      {"pid 2^31", record(ok_url, 2147483648LL), false},
      {"dead pid", record(ok_url, dead_pid()), false},
      {"pid twice", fmt::format(R"({{"url":"{}","pid":{},"pid":{},"version":"1"}})", ok_url, m_pid, m_pid), false},
      {"pid as text", fmt::format(R"({{"url":"{}","pid":"{}","version":"1"}})", ok_url, m_pid), false},
      {"pid with fraction", fmt::format(R"({{"url":"{}","pid":{}.0,"version":"1"}})", ok_url, m_pid), false},
      {"no version", fmt::format(R"({{"url":"{}","pid":{}}})", ok_url, m_pid), false},
      {"version not text", fmt::format(R"({{"url":"{}","pid":{},"version":3}})", ok_url, m_pid), false},
      {"trailing text", record(ok_url, m_pid) + "x", false},
      {"https", record("https://127.0.0.1:4100", m_pid), false},
      {"other host", record("http://192.0.2.7:4100", m_pid), false},
      {"host name", record("http://supervisor.example:4100", m_pid), false},
      {"not absolute", record("/api", m_pid), false},
      {"port too big", record("http://127.0.0.1:99999", m_pid), false},
      {"not a url", record("http://[::1", m_pid), false},
      {"an array", "[]", false},
  };
  for (const auto& c : cases) {
    write_discovery(c.text);
    EXPECT_EQ(parse_discovery(m_home.path() / "supervisor.json").has_value(), c.valid) << c.name;
  }
}

TEST_F(DiscoveryFiles, ConnectionTakesTheUrlsHostAndPortAndTheTrimmedToken) {
  struct Case {
    std::string url;
    std::string host;
    uint16_t port;
  };
  // Without a port the HTTP default of 80 applies, and an IPv6 host keeps its brackets. The base
  // URL stays as written, path and query included, while host and port are taken out of it.
  const Case cases[] = {
      {"http://127.0.0.1:4100/ignored/path?q", "127.0.0.1", 4100},
      {"http://localhost", "localhost", 80},
      {"http://[::1]:81", "[::1]", 81},
  };
  write_token("secret\n");
  for (const auto& c : cases) {
    write_discovery(record(c.url, m_pid));
    auto connection = read_discovery(m_home.path());
    ASSERT_TRUE(connection) << c.url;
    EXPECT_EQ(connection->base_url, c.url);
    EXPECT_EQ(connection->host, c.host);
    EXPECT_EQ(connection->port, c.port);
    EXPECT_EQ(connection->token, "secret");
  }
}

TEST_F(DiscoveryFiles, TokenIsTrimmedOfUnicodeWhiteSpaceAndMustBeUtf8) {
  write_discovery(record("http://127.0.0.1:4100", m_pid));
  struct Case {
    std::string file;
    std::optional<std::string> token;
  };
  // The bytes c2 a0 are a no-break space and e2 80 83 an em space; both are trimmed, but a space
  // inside the token stays. The literal is split before "abc" because those letters would
  // otherwise be read as part of the hex escape. An empty token still gives a connection, while a
  // byte that is not UTF-8 gives none.
  const Case cases[] = {
      {"abc\n", "abc"},
      {" \t abc def\r\n", "abc def"},
      {"\xc2\xa0" "abc\xe2\x80\x83", "abc"},
      {"", ""},
      {"\n", ""},
      {"ab\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    write_token(c.file);
    auto connection = read_discovery(m_home.path());
    // Ends the test on a mismatch, so that a connection found below always has an expected token
    // to compare with.
    ASSERT_EQ(connection.has_value(), c.token.has_value()) << c.file;
    if (connection) {
      EXPECT_EQ(connection->token, *c.token);
    }
  }
  // A missing token file is not the same as an empty one: it gives no connection at all.
  fs::remove(m_home.path() / "token");
  EXPECT_FALSE(read_discovery(m_home.path()));
}

TEST_F(DiscoveryFiles, OwnedRecordIsReadStrictlyWithoutLivenessTest) {
  struct Case {
    std::string text;
    std::optional<int64_t> pid;
  };
  // No process 4242 needs to exist. Unknown keys are allowed, but a repeated pid, a pid given as
  // text or anything after the object makes the record count as absent.
  const Case cases[] = {
      {R"({"pid":4242})", 4242},
      {R"({"pid":4242,"note":"x"})", 4242},
      {R"({"pid":1,"pid":2})", std::nullopt},
      {R"({"pid":"4242"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"pid":4242} {})", std::nullopt},
  };
  for (const auto& c : cases) {
    write_text(m_home.path() / "desktop-owned.json", c.text);
    EXPECT_EQ(owned_pid(m_home.path()), c.pid) << c.text;
  }
  fs::remove(m_home.path() / "desktop-owned.json");
  EXPECT_EQ(owned_pid(m_home.path()), std::nullopt);
}

TEST_F(DiscoveryFiles, OwnedRecordIsWrittenCompactlyWithTheProcessStartTime) {
  const pid_t self = ::getpid();
  // Pids are reused, so the record pairs the pid with the start time, which together tell one
  // process from a later one with the same number.
  const auto started = process_start_time(self);
  ASSERT_TRUE(started.has_value());
  ASSERT_TRUE(write_owned_pid(m_home.path(), self).ok());
  EXPECT_EQ(testing::read_text(m_home.path() / "desktop-owned.json"),
            fmt::format(R"({{"pid":{},"startTime":{}}})", self, *started));
  EXPECT_EQ(testing::mode_of(m_home.path() / "desktop-owned.json"), 0600u);
  // The reader must accept what the writer produces, including the startTime key that it does not
  // return.
  EXPECT_EQ(owned_pid(m_home.path()), self);
  EXPECT_FALSE(write_owned_pid(m_home.path(), 0).ok()) << "no process to name";
  remove_owned_pid(m_home.path());
  EXPECT_FALSE(fs::exists(m_home.path() / "desktop-owned.json"));
}

TEST(SupervisorCommandLine, IsAnEngineScriptFollowedByServe) {
  using namespace std::string_literals;
  struct Case {
    std::string cmdline;
    bool supervisor;
  };
  // Arguments are separated by NUL bytes, and the s suffix keeps them where a plain literal would
  // end at the first. Options may stand between the program and the script, but the script needs a
  // program before it and serve right after it. The final NUL may be missing. "100" is a literal
  // of its own so that its digits do not join the preceding \0 as an octal escape.
  const Case cases[] = {
      {"/usr/bin/node\0/src/apps/cli/bin/vantrel.js\0serve\0"s, true},
      {"/opt/vantrel-node\0--enable-source-maps\0/opt/engine/vantrel.mjs\0serve\0"s, true},
      {"node\0vantrel.js\0serve"s, true},
      {"/usr/bin/node\0/src/apps/cli/bin/vantrel.js\0status\0"s, false},
      {"/usr/bin/node\0/src/other.js\0serve\0"s, false},
      {"vantrel.js\0serve\0"s, false},
      {"/bin/sleep\0""100\0"s, false},
      {""s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_supervisor_command_line(c.cmdline), c.supervisor);
}

TEST(SupervisorCommandLine, ThisTestIsNoSupervisor) {
  EXPECT_FALSE(process_is_supervisor(::getpid()));
  // Pid 0 names no single process and must simply give false.
  EXPECT_FALSE(process_is_supervisor(0));
}

}  // namespace
}  // namespace vantrel
