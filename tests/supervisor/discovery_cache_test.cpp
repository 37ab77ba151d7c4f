#include "supervisor/discovery_cache.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.hpp"
#include "test_files.hpp"
#include "util/process.hpp"

namespace vantrel {
namespace {

using testing::write_text;

class DiscoveryCacheTest : public ::testing::Test {
 protected:
  TempDir m_home;
  DiscoveryCache m_cache{m_home.path()};

  fs::path file(std::string_view name) const { return m_home.path() / name; }

  static std::string record(uint16_t port, long long pid) {
    return fmt::format(R"({{"url":"http://127.0.0.1:{}","pid":{},"version":"1"}})", port, pid);
  }
  // As a Supervisor that starts writes its files: whole new files, renamed
  // into place.
  void announce(uint16_t port, const std::string& token, long long pid = ::getpid()) {
    write_text(file("supervisor.json.new"), record(port, pid));
    write_text(file("token.new"), token);
    fs::rename(file("supervisor.json.new"), file("supervisor.json"));
    fs::rename(file("token.new"), file("token"));
  }
  // Overwrites a file's bytes in place and gives it back its old time stamp:
  // device, inode, size and modification time all stay as they were.
  void rewrite_in_place(std::string_view name, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(file(name).c_str(), &before), 0);
    ASSERT_EQ(static_cast<size_t>(before.st_size), bytes.size());
    int fd = ::open(file(name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    set_modified(name, before.st_mtim);
  }
  void set_modified(std::string_view name, timespec when) {
    timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file(name).c_str(), times, 0), 0);
  }
  // Files written a while ago, past any time stamp step.
  void age_files() {
    timespec old{::time(nullptr) - 60, 0};
    set_modified("supervisor.json", old);
    set_modified("token", old);
  }
  std::string token_now() {
    auto connection = m_cache.current();
    return connection ? connection->token : "(none)";
  }
};

TEST_F(DiscoveryCacheTest, UnchangedFilesAreNotReadAgain) {
  announce(4100, "token-one");
  age_files();
  EXPECT_EQ(token_now(), "token-one");
  // Same bytes count, same time stamp: only a read would notice.
  rewrite_in_place("token", "token-two");
  EXPECT_EQ(token_now(), "token-one");
  // Any change of identity makes the next call read again.
  set_modified("token", timespec{::time(nullptr) - 30, 0});
  EXPECT_EQ(token_now(), "token-two");
}

TEST_F(DiscoveryCacheTest, ARestartedSupervisorIsUsedFromTheNextCall) {
  announce(4100, "first");
  uint64_t just_written = 0;
  ASSERT_TRUE(m_cache.current(&just_written));
  age_files();
  uint64_t first = 0;
  auto before = m_cache.current(&first);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->port, 4100);
  // The same Supervisor, whether its files were read again or not: what
  // was opened to it may still be used.
  EXPECT_EQ(first, just_written);
  uint64_t again = 0;
  ASSERT_TRUE(m_cache.current(&again));
  EXPECT_EQ(again, first);

  // On the same port: only the reading tells the two apart.
  announce(4100, "second");
  age_files();
  uint64_t second = 0;
  auto after = m_cache.current(&second);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->token, "second");
  EXPECT_NE(second, first);

  announce(4200, "third");
  age_files();
  after = m_cache.current();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->port, 4200);
  EXPECT_EQ(after->token, "third");
  EXPECT_EQ(after->base_url, "http://127.0.0.1:4200");
}

// A file changed within the last time stamp step could change again in
// place without its identity showing it, so it is read every time.
TEST_F(DiscoveryCacheTest, AJustWrittenFileIsReadEveryTime) {
  announce(4100, "token-one");
  EXPECT_EQ(token_now(), "token-one");
  rewrite_in_place("token", "token-two");
  EXPECT_EQ(token_now(), "token-two");
}

TEST_F(DiscoveryCacheTest, ASupervisorThatEndedCountsAsGoneThoughItsFilesStay) {
  SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"60"};
  auto child = spawn_process(options);
  ASSERT_TRUE(child.ok());
  announce(4100, "t", child->pid());
  age_files();
  EXPECT_TRUE(m_cache.current());
  ::kill(child->pid(), SIGKILL);
  (void)child->wait();
  EXPECT_FALSE(m_cache.current());
  EXPECT_FALSE(m_cache.current()) << "an ended Supervisor came back";

  // Files naming a process that had ended before they were read.
  announce(4200, "t2", child->pid());
  age_files();
  EXPECT_FALSE(m_cache.current());
  announce(4300, "t3");
  EXPECT_TRUE(m_cache.current());
}

// The home is watched for news of the two files; other files changing, or
// the home itself being taken away and made again, leave every call seeing
// the files as they are.
TEST_F(DiscoveryCacheTest, FollowsTheFilesWhateverElseHappensInTheHome) {
  announce(4100, "first");
  age_files();
  EXPECT_EQ(token_now(), "first");
  write_text(file("desktop-heartbeat.json"), "{}");
  EXPECT_EQ(token_now(), "first");

  fs::remove_all(m_home.path());
  EXPECT_EQ(token_now(), "(none)");
  fs::create_directories(m_home.path());
  announce(4200, "second");
  age_files();
  EXPECT_EQ(token_now(), "second");
  announce(4300, "third");
  EXPECT_EQ(token_now(), "third");
}

TEST_F(DiscoveryCacheTest, MissingInvalidAndNonRegularFilesGiveNoConnection) {
  announce(4100, "t");
  age_files();
  ASSERT_TRUE(m_cache.current());

  fs::remove(file("token"));
  EXPECT_FALSE(m_cache.current());
  ASSERT_EQ(::mkfifo(file("token").c_str(), 0600), 0);
  EXPECT_FALSE(m_cache.current());
  fs::remove(file("token"));
  write_text(file("token"), "t");
  EXPECT_TRUE(m_cache.current());

  fs::remove(file("supervisor.json"));
  ASSERT_EQ(::mkfifo(file("supervisor.json").c_str(), 0600), 0);
  EXPECT_FALSE(m_cache.current());
  fs::remove(file("supervisor.json"));
  write_text(file("supervisor.json"), "{}");
  EXPECT_FALSE(m_cache.current());
}

}  // namespace
}  // namespace vantrel
