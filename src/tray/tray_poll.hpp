#pragma once

// The poll that keeps the tray in step with the Supervisor: one cycle asks
// for Stop all, the pending approvals and the workers, then the tray is
// redrawn only when what it shows changed.

#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "tray/tray_backend.hpp"
#include "tray/tray_state.hpp"

namespace vantrel {

// Where a redraw goes. Called on the poll's thread; the implementation hands
// the GTK work to the main thread and must not wait for it.
class TrayView {
 public:
  virtual ~TrayView() = default;
  virtual void redraw(const TrayState& state) = 0;
};

struct TrayCycle {
  TrayStatus status;
  bool paused = false;
};

// One cycle: at most three requests, one after the other.
boost::asio::awaitable<TrayCycle> tray_poll_cycle(TrayBackend& backend);

struct TrayPoll {
  std::shared_ptr<TrayBackend> backend;
  std::shared_ptr<TrayActions> actions;
  std::shared_ptr<TrayView> view;
  std::shared_ptr<SharedTrayState> state;
  // The pause after each cycle.
  std::chrono::steady_clock::duration interval = std::chrono::seconds(5);
};

// Never returns: a cycle at once, then one each interval after the last ended.
boost::asio::awaitable<void> tray_poll_loop(TrayPoll poll);

}  // namespace vantrel
