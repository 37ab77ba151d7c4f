/*
 * Checks that a listening socket is bound with the right flags and that open_listener keeps one
 * port across runs. The port it gets is remembered under the home directory, tried again by the
 * next call, and replaced there when it is taken or the file cannot be understood. The
 * open_listener tests build a fresh TempDir for each case, so no remembered port carries over.
 */
#include "server/listener.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "temp_dir.hpp"
#include "util/files.hpp"

namespace vantrel::server {
namespace {

TEST(Listener, IsNonBlockingCloseOnExecAndReportsItsPort) {
  Result<Listener> listener = Listener::bind(0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  EXPECT_NE(listener->port(), 0);
  EXPECT_TRUE(::fcntl(listener->fd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(listener->fd(), F_GETFL) & O_NONBLOCK);
  Result<Listener> taken = Listener::bind(listener->port());
  ASSERT_FALSE(taken.ok());
  EXPECT_TRUE(taken.error().starts_with("bind: ")) << taken.error();
}

TEST(OpenListener, TakesThePortOfTheLastRunAgain) {
  TempDir home;
  uint16_t first_port = 0;
  {
    // The block ends the first listener's life before the second is opened; until then its port
    // would count as taken.
    Result<Listener> first = open_listener(home.path());
    ASSERT_TRUE(first.ok()) << first.error();
    first_port = first->port();
    EXPECT_EQ(remembered_port(home.path()), first_port);
  }
  Result<Listener> second = open_listener(home.path());
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->port(), first_port);
}

TEST(OpenListener, FallsBackToAFreshPortWhenTheOldOneIsTaken) {
  TempDir home;
  Result<Listener> holder = open_listener(home.path());
  ASSERT_TRUE(holder.ok());
  Result<Listener> next = open_listener(home.path());
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_NE(next->port(), holder->port());
  EXPECT_EQ(remembered_port(home.path()), next->port());
}

TEST(OpenListener, IgnoresAMalformedPortFile) {
  // Zero, a number beyond 65535, a string and a repeated key all count as no remembered port, and
  // the open then replaces the file.
  for (const char* text : {"", "{", "[8080]", R"({"port":0})", R"({"port":70000})", R"({"port":"80"})",
                           R"({"port":1,"port":2})"}) {
    TempDir home;
    ASSERT_TRUE(write_file_atomic(home.path() / "desktop-port.json", text).ok());
    EXPECT_EQ(remembered_port(home.path()), std::nullopt) << text;
    Result<Listener> listener = open_listener(home.path());
    ASSERT_TRUE(listener.ok()) << text;
    EXPECT_EQ(remembered_port(home.path()), listener->port()) << text;
  }
}

}  // namespace
}  // namespace vantrel::server
