#pragma once

// The asynchronous runtime: one io_context run by a few worker threads for
// sockets, timers and coroutines, and a blocking pool for work that waits
// (file writes, dialogs awaited, Supervisor start and stop). Created on first
// use and never torn down: the process ends with _exit after the loop.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <exception>
#include <string_view>

namespace vantrel::platform {

class Runtime {
 public:
  // Any thread. The first call starts the worker threads.
  static Runtime& get();

  boost::asio::io_context& io() { return m_io; }
  boost::asio::thread_pool& blocking_pool() { return m_pool; }

  // Starts a coroutine on the workers without waiting for it; an exception
  // that escapes it is logged with the task's name.
  void spawn(std::string_view name, boost::asio::awaitable<void> task);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  Runtime();

  boost::asio::io_context m_io;
  boost::asio::thread_pool m_pool;
};

// Logs an exception that ended a detached task.
void log_task_failure(std::string_view name, std::exception_ptr error);

}  // namespace vantrel::platform
