// Result<T>: a value or an error::Error. Mirrors std::expected's member names so call sites survive a move to it.
//   Result<int> parse(std::string_view s);
//   auto r = parse("4"); if (!r) return r.error(); use(*r);
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "orlix/core/error.h"

namespace orlix {

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(error::Error e) : state_(std::in_place_index<1>, std::move(e)) {}  // NOLINT: implicit by design

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const error::Error& error() const& { assert(!has_value()); return std::get<1>(state_); }
  error::Error&& error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

  template <class U>
  T value_or(U&& fallback) const& { return has_value() ? value() : static_cast<T>(std::forward<U>(fallback)); }

 private:
  std::variant<T, error::Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;

  Result() = default;
  Result(error::Error e) : error_(std::move(e)), failed_(true) {}  // NOLINT: implicit by design

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }

  const error::Error& error() const& { assert(failed_); return error_; }
  error::Error&& error() && { assert(failed_); return std::move(error_); }

 private:
  error::Error error_ = error::Error::validation("");
  bool failed_ = false;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace orlix
