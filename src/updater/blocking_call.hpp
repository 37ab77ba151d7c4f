#pragma once

// Runs a blocking call on the blocking pool and awaits it from a coroutine
// on the runtime. An exception thrown by the call is a broken invariant of
// the callee; it answers nothing instead of ending the awaiting task.
//
// g++ 12 destroys temporaries with destructors inside a co_await
// full-expression twice, so callers pass a named callable and keep the
// arguments of awaited calls named.

#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vantrel {

namespace detail {

// A plain coroutine, so the callable lives in the frame as a parameter.
template <class F>
boost::asio::awaitable<std::optional<std::invoke_result_t<F&>>> guarded_call(F fn) {
  try {
    co_return std::optional<std::invoke_result_t<F&>>(fn());
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace detail

template <class F>
boost::asio::awaitable<std::optional<std::invoke_result_t<F&>>> blocking_call(
    boost::asio::any_io_executor pool, F fn) {
  auto call = detail::guarded_call(std::move(fn));
  co_return co_await boost::asio::co_spawn(pool, std::move(call), boost::asio::use_awaitable);
}

}  // namespace vantrel
