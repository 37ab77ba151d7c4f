/*
 * Holds either a success value or an error message, so that a function can return both outcomes
 * through one type. Callers test ok() first, then read the value or the error; the error can be
 * moved out and returned as another Result type. Reading the wrong side of the general template
 * throws std::bad_variant_access.
 */
#pragma once

// A value or a short error text. Failures are values here; exceptions mark
// only broken invariants.

#include <string>
#include <utility>
#include <variant>

namespace vantrel {

struct Error {
  std::string message;
};

// Builds the error side of any Result: `return fail("Cannot read {}")`.
inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  // The index names the alternative outright, so no conversion from T can pick the other side.
  Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : m_value(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return m_value.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_value); }
  const T& value() const& { return std::get<0>(m_value); }
  T&& value() && { return std::get<0>(std::move(m_value)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(m_value).message; }
  Error take_error() && { return std::get<1>(std::move(m_value)); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, Error> m_value;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : m_error(std::move(error.message)), m_failed(true) {}

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return m_error; }
  Error take_error() && { return Error{std::move(m_error)}; }

 private:
  std::string m_error;
  // The flag, not the text, marks failure, so an error with an empty message still counts.
  bool m_failed = false;
};

using Status = Result<void>;

}  // namespace vantrel
