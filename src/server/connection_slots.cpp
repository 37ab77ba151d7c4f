#include "server/connection_slots.hpp"

#include <boost/asio/post.hpp>

namespace vantrel::server {

namespace asio = boost::asio;

ConnectionSlots::ConnectionSlots(size_t cap, asio::io_context::executor_type accept_loop)
    : m_cap(cap), m_freed(accept_loop) {}

std::shared_ptr<ConnectionSlot> ConnectionSlots::add(asio::io_context::executor_type loop) {
  auto slot = std::make_shared<ConnectionSlot>(loop);
  std::lock_guard lock(m_lock);
  slot->m_where = m_order.insert(m_order.end(), slot);
  m_open.fetch_add(1, std::memory_order_seq_cst);
  return slot;
}

void ConnectionSlots::remove(const std::shared_ptr<ConnectionSlot>& slot) {
  slot->m_close = nullptr;
  {
    std::lock_guard lock(m_lock);
    m_order.erase(slot->m_where);
    m_open.fetch_sub(1, std::memory_order_seq_cst);
  }
  // The accept loop sets `waiting` before it checks the count, so either it
  // sees this slot gone or this sees it waiting.
  if (m_waiting.load(std::memory_order_seq_cst))
    asio::post(m_freed.get_executor(), [self = shared_from_this()] { self->m_freed.cancel(); });
}

std::shared_ptr<ConnectionSlot> ConnectionSlots::pick_locked() {
  struct Rank {
    ConnectionPhase phase;
    bool any_client;  // else only connections that never carried the session cookie
  };
  // A slow head of somebody else goes before the page's idle keep-alive
  // connection, whose next request may already be on its way.
  static constexpr Rank k_order[] = {
      {ConnectionPhase::flooding, true}, {ConnectionPhase::idle, false},
      {ConnectionPhase::head, false},    {ConnectionPhase::idle, true},
      {ConnectionPhase::head, true},
  };
  for (const Rank& rank : k_order) {
    for (const auto& slot : m_order)
      if (!slot->m_evicting && slot->phase() == rank.phase &&
          (rank.any_client || !slot->with_session()))
        return slot;
  }
  return nullptr;
}

bool ConnectionSlots::evict_oldest() {
  std::shared_ptr<ConnectionSlot> victim;
  {
    std::lock_guard lock(m_lock);
    victim = pick_locked();
    if (!victim) return false;
    victim->m_evicting = true;
  }
  asio::post(victim->m_loop, [self = shared_from_this(), victim] { close_on_loop(self, victim); });
  return true;
}

void ConnectionSlots::close_on_loop(const std::shared_ptr<ConnectionSlots>& self,
                                    const std::shared_ptr<ConnectionSlot>& slot) {
  // On the connection's loop: its phase cannot change under us here. A head
  // that has just arrived whole keeps its connection.
  if (slot->phase() == ConnectionPhase::busy) {
    std::lock_guard lock(self->m_lock);
    slot->m_evicting = false;
    return;
  }
  slot->m_evicted = true;
  if (slot->m_close) slot->m_close();
}

}  // namespace vantrel::server
