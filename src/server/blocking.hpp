#pragma once

// Runs a call that may wait (a dialog, a file write, an updater action) on
// the blocking pool and resumes the awaiting coroutine on its own executor.
// An exception from the call comes back to the awaiting coroutine.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantrel::server {

namespace detail {

template <class R>
using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

template <class R, class F>
auto post_blocking(boost::asio::any_io_executor pool, F call) {
  namespace asio = boost::asio;
  return asio::async_initiate<const asio::use_awaitable_t<>,
                              void(std::exception_ptr, std::optional<Stored<R>>)>(
      [pool](auto handler, F work) {
        auto guard = asio::make_work_guard(asio::get_associated_executor(handler));
        asio::post(pool, [handler = std::move(handler), work = std::move(work),
                          guard = std::move(guard)]() mutable {
          std::exception_ptr error;
          std::optional<Stored<R>> result;
          try {
            if constexpr (std::is_void_v<R>) {
              work();
              result.emplace();
            } else {
              result.emplace(work());
            }
          } catch (...) {
            error = std::current_exception();
          }
          auto home = asio::get_associated_executor(handler);
          asio::dispatch(home, [handler = std::move(handler), error,
                                result = std::move(result)]() mutable {
            std::move(handler)(error, std::move(result));
          });
        });
      },
      asio::use_awaitable, std::move(call));
}

}  // namespace detail

// Gives the call's value (std::monostate for void) in an optional that is
// always filled; the exception of a failed call is rethrown instead. Not a
// coroutine itself, so the callable never lives in a coroutine frame; keep
// it in a named variable rather than a temporary of the co_await.
template <class F>
auto run_blocking(boost::asio::any_io_executor pool, F call) {
  return detail::post_blocking<std::invoke_result_t<F>>(std::move(pool), std::move(call));
}

}  // namespace vantrel::server
