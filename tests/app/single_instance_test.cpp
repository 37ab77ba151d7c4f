#include "app/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "temp_dir.hpp"
#include "util/clock.hpp"
#include "util/files.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

TEST(Heartbeat, ParsesTheInstanceRecordStrictly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"pid":42,"updatedMs":1000})", true},
      {R"({"updatedMs":1000,"pid":42})", true},
      {R"({"pid":42,"updatedMs":1000,"extra":"x"})", true},
      {" {\"pid\":42,\"updatedMs\":1000}\n", true},
      {R"({"pid":42})", false},
      {R"({"pid":42,"pid":43,"updatedMs":1000})", false},
      {R"({"pid":42,"updatedMs":1000} trailing)", false},
      {R"({"pid":"42","updatedMs":1000})", false},
      {R"({"pid":42,"updatedMs":-1})", false},
      {R"({"pid":42,"updatedMs":1.5})", false},
      {R"([42,1000])", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_instance(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(parse_instance(R"({"pid":-7,"updatedMs":5})")->pid, -7);
}

TEST(Heartbeat, CountsOnlyAFreshLiveForeignProcess) {
  constexpr uint64_t now = 1'000'000;
  constexpr int64_t own = 500;
  int probes = 0;
  auto probe_with = [&](int err) {
    return [&probes, err](int64_t) {
      ++probes;
      return err;
    };
  };
  struct Case {
    int64_t pid;
    uint64_t updated;
    uint64_t clock;
    int probe_errno;
    bool running;
  } cases[] = {
      {42, now - 9'999, now, 0, true},
      {42, now - 10'000, now, 0, false},
      {42, now + 60'000, now, 0, true},           // written in the future
      {42, 0, 0, 0, true},                         // own clock before the epoch
      {0, now, now, 0, false},
      {-1, now, now, 0, false},
      {2'147'483'647, now, now, 0, true},
      {2'147'483'648, now, now, 0, false},
      {own, now, now, 0, false},
      {42, now, now, EPERM, true},                 // someone else's process
      {42, now, now, ESRCH, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_is_running({c.pid, c.updated}, c.clock, own, probe_with(c.probe_errno)),
              c.running)
        << "pid " << c.pid << " updated " << c.updated;
  }
  probes = 0;
  instance_is_running({0, now}, now, own, probe_with(0));
  instance_is_running({42, 0}, now, own, probe_with(0));
  EXPECT_EQ(probes, 0) << "an ignored heartbeat must not signal anything";
}

TEST(Heartbeat, WritesACompactPrivateFileThatNamesThisProcess) {
  TempDir base;
  fs::path home = base.path() / "home";
  write_app_heartbeat(home);
  auto text = read_file_limited(home / "desktop-app.json", 4096);
  ASSERT_TRUE(text.ok());
  auto instance = parse_instance(*text);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->pid, ::getpid());
  EXPECT_EQ(*text, instance_text(*instance));
  EXPECT_EQ(text->find(' '), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((home / "desktop-app.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Its own heartbeat never makes a launch defer.
  EXPECT_FALSE(find_running_instance(home));
}

TEST(Heartbeat, ALiveParentWithAFreshHeartbeatIsARunningInstance) {
  TempDir home;
  Instance parent{static_cast<int64_t>(::getppid()), now_ms()};
  ASSERT_TRUE(write_file_atomic(home.path() / "desktop-app.json", instance_text(parent)).ok());
  EXPECT_TRUE(find_running_instance(home.path()));
  ASSERT_TRUE(write_file_atomic(home.path() / "desktop-app.json", "{\"pid\":").ok());
  EXPECT_FALSE(find_running_instance(home.path()));
}

TEST(ShowRequest, IsTheDecimalClockAndNothingElse) {
  TempDir home;
  uint64_t before = now_ms();
  send_show_request(home.path());
  auto text = read_file_limited(home.path() / "desktop-show", 64);
  ASSERT_TRUE(text.ok());
  EXPECT_GE(std::stoull(*text), before);
  EXPECT_EQ(text->find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
