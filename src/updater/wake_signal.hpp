#pragma once

// The `wake` notification: fire() ends every wait in progress, and a wait
// armed before the fire but awaited after it ends at once. Nothing is kept
// for waits armed later. Safe from any thread.

#include <chrono>
#include <list>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

namespace vantrel {

class WakeSignal {
  using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

 public:
  enum class WaitEnd { elapsed, woken };

  class Armed {
   public:
    Armed(Armed&&) = delete;
    ~Armed();
    // Ends when `timeout` has passed or the signal fired since arming.
    boost::asio::awaitable<WaitEnd> wait(std::chrono::steady_clock::duration timeout);

   private:
    friend class WakeSignal;
    Armed(WakeSignal& signal, std::list<std::shared_ptr<Channel>>::iterator slot);
    WakeSignal& m_signal;
    std::list<std::shared_ptr<Channel>>::iterator m_slot;
    std::shared_ptr<Channel> m_channel;
  };

  WakeSignal() = default;
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Arm before doing the work whose outcome the wait should not miss.
  [[nodiscard]] std::unique_ptr<Armed> arm(const boost::asio::any_io_executor& executor);
  void fire();

 private:
  std::mutex m_mutex;
  std::list<std::shared_ptr<Channel>> m_waiters;
};

}  // namespace vantrel
