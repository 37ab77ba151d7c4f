#include "platform/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vantrel::platform {
namespace {

// The default GLib context stands in for the GTK loop: no display needed.
// One process-wide exit, so the whole life of the helper is one test.
TEST(MainThread, RunsCallsOnTheLoopAndRefusesThemOnceTheExitHasBegun) {
  mark_main_thread();
  const auto main_id = std::this_thread::get_id();

  auto here = call_on_main([] { return 7; });
  EXPECT_EQ(here.get().value(), 7);  // on the main thread: at once

  std::future<Result<std::thread::id>> from_worker;
  std::thread worker([&] {
    from_worker = call_on_main([] { return std::this_thread::get_id(); });
  });
  worker.join();
  while (from_worker.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(from_worker.get().value(), main_id);

  // Queued before the exit began, still answered by the final drain.
  std::future<Result<void>> queued;
  std::thread([&] { queued = call_on_main([] {}); }).join();
  mark_exit_begun();
  std::future<Result<int>> late;
  std::thread([&] { late = call_on_main([] { return 1; }); }).join();
  ASSERT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(late.get().error(), "the application is quitting");
  drain_main_queue();
  ASSERT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(queued.get().ok());

  bool ran = false;
  post_to_main([&] { ran = true; });
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran) << "work posted after the loop ended is dropped";
}

}  // namespace
}  // namespace vantrel::platform
