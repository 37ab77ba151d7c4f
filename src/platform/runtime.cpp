/*
 * Runs coroutines and handlers on detached threads that share one io_context, next to a separate
 * pool for blocking work. Exceptions are logged at two levels: per named task in spawn, and per
 * worker for whatever escapes a handler.
 */
#include "platform/runtime.hpp"

#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <string>
#include <thread>

#include "util/log.hpp"

namespace vantrel::platform {
namespace {

unsigned worker_count() {
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which becomes 2; 16 becomes 4.
  return std::clamp(n, 2u, 4u);
}

}  // namespace

Runtime& Runtime::get() {
  // Leaked on purpose: the workers outlive every static destructor.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

Runtime::Runtime() : m_io(static_cast<int>(worker_count())), m_pool(4) {
  for (unsigned i = 0; i < worker_count(); ++i) {
    std::thread([this] {
      // Without the guard, run() would return as soon as no work is queued and the worker would
      // end.
      auto guard = boost::asio::make_work_guard(m_io);
      for (;;) {
        try {
          m_io.run();
          return;
        } catch (const std::exception& e) {
          log_fmt("runtime worker: {}", e.what());
        }
      }
    }).detach();
  }
}

void Runtime::spawn(std::string_view name, boost::asio::awaitable<void> task) {
  // The name is copied, since the caller's view may be gone when the task ends.
  boost::asio::co_spawn(m_io, std::move(task),
                        [name = std::string(name)](std::exception_ptr error) {
                          if (error) log_task_failure(name, error);
                        });
}

void log_task_failure(std::string_view name, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    log_fmt("{} stopped: {}", name, e.what());
  } catch (...) {
    log_fmt("{} stopped", name);
  }
}

}  // namespace vantrel::platform
