#pragma once

// The slot start-up fills once with the UpdaterState when updates are
// configured, and the exit step reads. Empty means updates are off in this
// build. Safe from any thread.

#include <memory>
#include <mutex>

#include "updater/updater_state.hpp"

namespace vantrel {

class UpdaterCell {
 public:
  // The first fill wins; a later one is dropped.
  void fill(std::shared_ptr<UpdaterState> state) {
    std::lock_guard lock(m_mutex);
    if (!m_state) m_state = std::move(state);
  }
  std::shared_ptr<UpdaterState> get() const {
    std::lock_guard lock(m_mutex);
    return m_state;
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<UpdaterState> m_state;
};

}  // namespace vantrel
