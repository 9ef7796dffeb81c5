// Result<T>: a value or an error::Error. Mirrors std::expected's member names so call sites survive a move to it.
//   Result<int> parse(std::string_view s);
//   auto r = parse("4"); if (!r) return r.error(); use(*r);
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"

namespace orlix {

template <class T>
class [[nodiscard]] Result : public Expected<T, error::Error> {
 public:
  using Expected<T, error::Error>::Expected;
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
