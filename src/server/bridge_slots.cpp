/*
 * Counts open streams in one atomic, raised by take and lowered when a ticket still holding its
 * slots is destroyed.
 */
#include "server/bridge_slots.hpp"

namespace vantrel::server {

BridgeTicket& BridgeTicket::operator=(BridgeTicket&& other) noexcept {
  if (this != &other) {
    BridgeTicket released(std::move(*this));
    m_slots = std::move(other.m_slots);
  }
  return *this;
}

BridgeTicket::~BridgeTicket() {
  if (m_slots) m_slots->m_open.fetch_sub(1, std::memory_order_relaxed);
}

std::optional<BridgeTicket> BridgeSlots::take() {
  size_t now = m_open.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads now, so the cap is tested again before each try.
    if (now >= m_cap) return std::nullopt;
  } while (!m_open.compare_exchange_weak(now, now + 1, std::memory_order_relaxed));
  return BridgeTicket(shared_from_this());
}

}  // namespace vantrel::server
