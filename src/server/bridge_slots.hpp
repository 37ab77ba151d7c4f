#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace vantrel::server {

// Open event streams, each holding two descriptors, outside the connection
// cap. Bounded on their own so that they cannot use up the descriptors that
// new requests need.
inline constexpr size_t k_max_bridges = 256;

class BridgeSlots;

// One stream's place, from the handshake until the bridge ends.
class BridgeTicket {
 public:
  BridgeTicket() = default;
  explicit BridgeTicket(std::shared_ptr<BridgeSlots> slots) : m_slots(std::move(slots)) {}
  BridgeTicket(BridgeTicket&& other) noexcept = default;
  BridgeTicket& operator=(BridgeTicket&& other) noexcept;
  ~BridgeTicket();

 private:
  std::shared_ptr<BridgeSlots> m_slots;
};

class BridgeSlots : public std::enable_shared_from_this<BridgeSlots> {
 public:
  explicit BridgeSlots(size_t cap) : m_cap(cap) {}
  // Any thread. Nothing when `cap` streams are open or being set up.
  std::optional<BridgeTicket> take();
  size_t open() const { return m_open.load(std::memory_order_relaxed); }

 private:
  friend class BridgeTicket;
  const size_t m_cap;
  std::atomic<size_t> m_open{0};
};

}  // namespace vantrel::server
