/*
 * Keeps a list of channels, one for each armed wait, and fires by sending a message to each. The
 * channel buffers that message, so a fire between arm and wait is still there when the wait
 * begins. One mutex covers the list while waits are added, fired or removed.
 */
#include "updater/wake_signal.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vantrel {

namespace asio = boost::asio;

WakeSignal::Armed::Armed(WakeSignal& signal, std::list<std::shared_ptr<Channel>>::iterator slot)
    : m_signal(signal), m_slot(slot), m_channel(*slot) {}

// The signal must outlive its Armed objects, whose destructor uses its mutex and list. Erasing one
// list entry leaves the other waiters' iterators valid.
WakeSignal::Armed::~Armed() {
  std::lock_guard lock(m_signal.m_mutex);
  m_signal.m_waiters.erase(m_slot);
}

asio::awaitable<WakeSignal::WaitEnd> WakeSignal::Armed::wait(std::chrono::steady_clock::duration timeout) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(timeout);
  // The first to finish cancels the other. as_tuple delivers errors as values, so a cancelled wait
  // does not throw; index 0 is the timer and 1 the channel.
  auto ended = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                         m_channel->async_receive(asio::as_tuple(asio::use_awaitable)));
  co_return ended.index() == 1 ? WaitEnd::woken : WaitEnd::elapsed;
}

std::unique_ptr<WakeSignal::Armed> WakeSignal::arm(const asio::any_io_executor& executor) {
  std::lock_guard lock(m_mutex);
  auto slot = m_waiters.insert(m_waiters.end(), std::make_shared<Channel>(executor, 1));
  return std::unique_ptr<Armed>(new Armed(*this, slot));
}

void WakeSignal::fire() {
  std::lock_guard lock(m_mutex);
  // A full buffer means this waiter was woken already; once is enough.
  for (auto& channel : m_waiters) (void)channel->try_send(boost::system::error_code{});
}

}  // namespace vantrel
