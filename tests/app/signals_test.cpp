#include "app/signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace vantrel {
namespace {

// One waiter per process: the handlers stay registered for the whole binary,
// so both behaviours are checked in one test.
TEST(SignalWaiter, TakesTheLowestPendingSignalAndEndsWhenClosed) {
  auto waiter = SignalWaiter::create();
  ASSERT_TRUE(waiter.ok()) << waiter.error();
  // SIGHUP and SIGTERM arrive before the thread looks.
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ((*waiter)->wait(), SIGHUP);

  auto other = SignalWaiter::create();
  ASSERT_TRUE(other.ok());
  std::thread closer([&] { (*other)->close(); });
  closer.join();
  EXPECT_EQ((*other)->wait(), 0);
}

}  // namespace
}  // namespace vantrel
