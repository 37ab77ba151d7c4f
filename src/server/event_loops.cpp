#include "server/event_loops.hpp"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <exception>

#include "util/log.hpp"

namespace vantrel::server {

namespace asio = boost::asio;

EventLoops::EventLoops(unsigned count) {
  count = std::max(count, 1u);
  // A loop's sockets are only ever used from its own thread, so their
  // operations take no lock; handing work to a loop (a posted handler, a
  // timer) still locks, since other threads do that.
  for (unsigned i = 0; i < count; ++i)
    m_loops.push_back(std::make_unique<asio::io_context>(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO));
  for (auto& loop : m_loops) {
    m_threads.emplace_back([&io = *loop] {
      auto guard = asio::make_work_guard(io);
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          log_fmt("server loop: {}", e.what());
        }
      }
    });
  }
}

void EventLoops::stop() {
  for (auto& loop : m_loops) loop->stop();
  for (auto& thread : m_threads)
    if (thread.joinable()) thread.join();
}

EventLoops::~EventLoops() {
  stop();
  // The accept loop's state lives on the first loop and is shared by the
  // connections of every other: it goes last.
  while (!m_loops.empty()) m_loops.pop_back();
}

asio::io_context& EventLoops::next() {
  return *m_loops[m_turn.fetch_add(1, std::memory_order_relaxed) % m_loops.size()];
}

unsigned EventLoops::default_count() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

}  // namespace vantrel::server
