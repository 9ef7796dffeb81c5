// Where the sync layer's nonces come from: the operating system's random source, except that the tests of this
// module can put a fixed source in its place to reproduce stored vectors. Not part of the module's interface.
#pragma once

#include <cstdint>
#include <span>

namespace orlix::sync {

// Fills `nonce` with fresh random bytes (or, in a test, from the source put in place).
void fill_nonce(std::span<std::uint8_t> nonce);

namespace detail {

using NonceSource = void (*)(std::span<std::uint8_t> nonce);

// Null (the default) draws from the operating system's random source.
void set_nonce_source(NonceSource source);

}  // namespace detail
}  // namespace orlix::sync
