#pragma once

// The one road onto the GTK main thread. Every GTK, GDK and WebKit call runs
// there; other threads hand work over with post_to_main or call_on_main.

#include <cassert>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "util/result.hpp"

namespace vantrel::platform {

// Records the calling thread as the main thread; called once by App.
void mark_main_thread();
bool on_main_thread();

// Debug builds stop at a GTK call made from the wrong thread.
#define VANTREL_ASSERT_MAIN_THREAD() assert(::vantrel::platform::on_main_thread())

// Any thread: runs fn on the main thread at a later turn of its loop.
// Work posted after the main loop has ended is dropped.
void post_to_main(std::function<void()> fn);

// Set when the exit sequence begins: from then on call_on_main from another
// thread fails at once instead of waiting for a loop that will not run again.
void mark_exit_begun();
bool exit_begun();

// Refuses every later post_to_main and call_on_main from other threads,
// without running what is queued: for an exit that cannot turn the loop.
void close_main_queue();

// Runs the main-loop work already queued; the exit sequence calls it once so
// that no caller waits forever on work posted just before the loop ended.
void drain_main_queue();

namespace detail {
// Queues run for the main loop, or calls cancel at once when the loop is over.
void invoke_on_main(std::function<void()> run, std::function<void()> cancel);
}

// Any thread: runs fn on the main thread and hands back its result. On the
// main thread fn runs at once. Fails with "the application is quitting" once
// the exit sequence has begun.
template <class F>
auto call_on_main(F fn) -> std::future<Result<std::invoke_result_t<F>>> {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<Result<R>>>();
  auto future = promise->get_future();
  auto run = [promise, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value(Result<R>{});
    } else {
      promise->set_value(Result<R>(fn()));
    }
  };
  if (on_main_thread()) {
    run();
    return future;
  }
  auto cancel = [promise] { promise->set_value(Result<R>(fail("the application is quitting"))); };
  if (exit_begun()) {
    cancel();
    return future;
  }
  detail::invoke_on_main(std::move(run), std::move(cancel));
  return future;
}

}  // namespace vantrel::platform
