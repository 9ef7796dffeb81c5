// TextOr<T>: a value, or the failure text a command returns as it is (no error kind, no prefix), for the
// helpers whose failures the UI shows verbatim ("missing task precondition").
//   TextOr<int> count = value_or_text(found, kMissingTaskPrecondition);
//   if (!count) return CommandError(count.error());
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orlix::records {

struct FailureText {
  std::string text;
};

template <class T>
class [[nodiscard]] TextOr {
 public:
  using value_type = T;

  TextOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}              // NOLINT: implicit by design
  TextOr(FailureText failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}  // NOLINT: implicit

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { assert(!has_value()); return std::get<1>(state_); }

 private:
  std::variant<T, std::string> state_;
};

}  // namespace orlix::records
