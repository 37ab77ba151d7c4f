#pragma once

// A mutex around the data it guards that becomes unusable when a holder left
// by an exception: the data may be half-changed, so every later lock is a
// fatal error named after the mutex ("supervisor lock").

#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "util/log.hpp"

namespace vantrel {

template <class T>
class PoisonMutex {
 public:
  explicit PoisonMutex(std::string_view name, T value = T{})
      : m_name(name), m_value(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  class Guard {
   public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > m_exceptions) m_owner->m_poisoned = true;
    }
    T& operator*() { return m_owner->m_value; }
    T* operator->() { return &m_owner->m_value; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex& owner)
        : m_owner(&owner), m_lock(owner.m_mutex), m_exceptions(std::uncaught_exceptions()) {
      if (m_owner->m_poisoned) {
        log_line(m_owner->m_name);
        std::terminate();
      }
    }
    PoisonMutex* m_owner;
    std::unique_lock<std::mutex> m_lock;
    int m_exceptions;
  };

  // Blocks until the mutex is free; fatal when it is poisoned.
  Guard lock() { return Guard(*this); }

 private:
  std::string_view m_name;
  std::mutex m_mutex;
  bool m_poisoned = false;  // written and read only under m_mutex
  T m_value;
};

}  // namespace vantrel
