#pragma once

// The open connections of every loop together, for the connection cap.
// When the cap is reached the accept loop closes the oldest connections
// that hold no request of a well-behaved client (those flooding the server
// with pipelined requests first, then idle keep-alive ones and unfinished
// heads of clients that never showed the session cookie, and only then
// those of the web application itself) rather than leaving new ones, and
// the web application's own requests, waiting behind them.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace vantrel::server {

enum class ConnectionPhase : unsigned char {
  head,  // waiting for (the rest of) a request head
  busy,  // a request is being handled or its reply written
  idle,  // keep-alive, no byte of the next request yet; or closing
  // A request is handled, but the peer has sent many more without reading
  // the replies (no browser pipelines), so it may be closed at any point.
  flooding,
};

// One open connection. `phase` is written by its own loop and read by the
// accept loop; everything else but `m_evicting` belongs to its loop.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(boost::asio::io_context::executor_type loop) : m_loop(loop) {}

  void set_phase(ConnectionPhase phase) { m_phase.store(phase, std::memory_order_relaxed); }
  ConnectionPhase phase() const { return m_phase.load(std::memory_order_relaxed); }
  // Loop only. A request with the session cookie came on this connection:
  // it is the web application's, closed at the cap only after strangers'.
  void set_with_session() { m_with_session.store(true, std::memory_order_relaxed); }
  bool with_session() const { return m_with_session.load(std::memory_order_relaxed); }

  // Loop only. What closing the connection takes; cleared when it ends.
  void on_evict(std::function<void()> close) { m_close = std::move(close); }
  // Loop only. The cap has closed this connection.
  bool evicted() const { return m_evicted; }

 private:
  friend class ConnectionSlots;
  boost::asio::io_context::executor_type m_loop;
  std::atomic<ConnectionPhase> m_phase{ConnectionPhase::head};
  std::atomic<bool> m_with_session{false};
  std::function<void()> m_close;
  bool m_evicted = false;
  bool m_evicting = false;  // under the registry's lock
  std::list<std::shared_ptr<ConnectionSlot>>::iterator m_where;
};

class ConnectionSlots : public std::enable_shared_from_this<ConnectionSlots> {
 public:
  // `accept_loop` is where the accept loop waits for a freed slot.
  ConnectionSlots(size_t cap, boost::asio::io_context::executor_type accept_loop);

  size_t cap() const { return m_cap; }
  size_t open() const { return m_open.load(std::memory_order_relaxed); }
  // More than half the cap is in use: heads get less time.
  bool loaded() const { return open() * 2 > m_cap; }

  // Accept loop. Registers a new connection served on `loop`.
  std::shared_ptr<ConnectionSlot> add(boost::asio::io_context::executor_type loop);
  // Any loop, when a connection has ended; wakes a waiting accept loop.
  void remove(const std::shared_ptr<ConnectionSlot>& slot);
  // Accept loop. Asks the loop of the oldest connection without a request
  // (flooding first, then idle, then head; strangers' before the app's) to
  // close it. False when every open connection
  // holds a request or is already being closed.
  bool evict_oldest();
  // Accept loop: waits until a slot may have been freed (or `at_most`).
  boost::asio::steady_timer& freed() { return m_freed; }
  void set_waiting(bool waiting) { m_waiting.store(waiting, std::memory_order_seq_cst); }

 private:
  std::shared_ptr<ConnectionSlot> pick_locked();
  static void close_on_loop(const std::shared_ptr<ConnectionSlots>& self,
                            const std::shared_ptr<ConnectionSlot>& slot);

  const size_t m_cap;
  std::atomic<size_t> m_open{0};
  std::atomic<bool> m_waiting{false};
  boost::asio::steady_timer m_freed;
  std::mutex m_lock;
  std::list<std::shared_ptr<ConnectionSlot>> m_order;  // oldest first
};

}  // namespace vantrel::server
