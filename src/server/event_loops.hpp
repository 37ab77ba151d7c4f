#pragma once

// The server's I/O runtime: one single-threaded event loop per worker
// thread. A connection, its Supervisor connection and its bridge live on
// one loop, so nothing on the request path crosses threads or needs a
// strand; only the accept loop hands a new socket to a loop.

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace vantrel::server {

class EventLoops {
 public:
  // Starts `count` threads (at least one), each running its own loop until
  // the object is destroyed.
  explicit EventLoops(unsigned count);
  // Stops every loop and joins its thread; idempotent. Pending work stays
  // until the object is destroyed.
  void stop();
  ~EventLoops();
  EventLoops(const EventLoops&) = delete;
  EventLoops& operator=(const EventLoops&) = delete;

  size_t size() const { return m_loops.size(); }
  boost::asio::io_context& loop(size_t index) { return *m_loops[index]; }
  // The loop for the next accepted connection, in turn. Any thread.
  boost::asio::io_context& next();

  // As many loops as the runtime has I/O workers: the cores, between 2 and 4.
  static unsigned default_count();

 private:
  std::vector<std::unique_ptr<boost::asio::io_context>> m_loops;
  std::vector<std::thread> m_threads;
  std::atomic<size_t> m_turn{0};
};

}  // namespace vantrel::server
