// Fixed-size tuples (std::pair, std::tuple) as JSON arrays of exactly that many elements, element i read with
// the codec of the i-th type:
//   Result<std::vector<std::pair<std::int64_t, std::int32_t>>> orders = json::from_value<...>(args["orders"]);
// Failures, with "a tuple of size {N}" as the wanted part: anything but an array is an invalid type; an array
// that ends early is "invalid length {i}, expected a tuple of size {N}", i being the first missing element; an
// array with elements left over fails when it closes, after the N elements were read ("trailing characters" from
// text, "invalid length {count}, expected fewer elements in array" from a json::Value).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "orlix/json/codec.h"
#include "orlix/json/read_errors.h"
#include "orlix/json/reader.h"

namespace orlix::json {

namespace detail {

template <class T>
struct IsTupleLike : std::false_type {};
template <class A, class B>
struct IsTupleLike<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct IsTupleLike<std::tuple<Ts...>> : std::true_type {};

// "a tuple of size {N}", built at compile time for N below 100.
template <std::size_t N>
struct TupleExpecting {
  static_assert(N < 100, "tuples of 100 elements or more are not supported");
  static constexpr std::string_view prefix = "a tuple of size ";
  static constexpr std::size_t digits = N < 10 ? 1 : 2;
  static constexpr std::array<char, prefix.size() + digits> chars = [] {
    std::array<char, prefix.size() + digits> a{};
    std::size_t i = 0;
    for (char c : prefix) a[i++] = c;
    if (N >= 10) a[i++] = static_cast<char>('0' + N / 10);
    a[i] = static_cast<char>('0' + N % 10);
    return a;
  }();
  static constexpr std::string_view value() { return {chars.data(), chars.size()}; }
};

}  // namespace detail

template <class T>
  requires detail::IsTupleLike<T>::value
struct Codec<T> {
  static constexpr std::size_t size = std::tuple_size_v<T>;

  static bool read(Reader& r, T& out) {
    constexpr std::string_view expecting = detail::TupleExpecting<size>::value();
    if (!r.begin_array(expecting)) return false;
    (void)[&]<std::size_t... I>(std::index_sequence<I...>) {
      auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
        bool present = false;
        if (!r.next_element(present)) return false;
        if (!present) return r.fail_record(errors::invalid_length(J, expecting));
        return Codec<std::tuple_element_t<J, T>>::read(r, std::get<J>(out));
      };
      return (one(std::integral_constant<std::size_t, I>{}) && ...);
    }(std::make_index_sequence<size>{});
    return r.end_array();
  }

  static void write(std::string& out, const T& v) {
    out += '[';
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((out += (I == 0 ? "" : ","), Codec<std::tuple_element_t<I, T>>::write(out, std::get<I>(v))), ...);
    }(std::make_index_sequence<size>{});
    out += ']';
  }
};

}  // namespace orlix::json
