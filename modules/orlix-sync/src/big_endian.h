// Big-endian integers and length-prefixed texts for the sync layer's binary formats (canonical header bytes,
// canonical request bytes, the audio container). Not part of the module's interface.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orlix::sync {

// The `Width` bytes of `value`, most significant first.
template <std::size_t Width, class Int>
std::array<std::uint8_t, Width> big_endian(Int value) {
  std::array<std::uint8_t, Width> out{};
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = Width; i-- > 0;) {
    out[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
  return out;
}

template <std::size_t Width, class Int>
void append_big_endian(std::vector<std::uint8_t>& out, Int value) {
  const auto bytes = big_endian<Width>(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The value of the `Width` bytes at `at`, most significant first.
template <std::size_t Width>
std::uint64_t read_big_endian(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < Width; ++i) v = v << 8 | at[i];
  return v;
}

}  // namespace orlix::sync
