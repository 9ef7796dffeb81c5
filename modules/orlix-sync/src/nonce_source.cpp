#include "nonce_source.h"

#include <sodium.h>

#include <atomic>

#include "sodium_ready.h"

namespace orlix::sync {
namespace {

std::atomic<detail::NonceSource> nonce_source{nullptr};

}  // namespace

void fill_nonce(std::span<std::uint8_t> nonce) {
  if (auto source = nonce_source.load()) return source(nonce);
  ensure_sodium();
  randombytes_buf(nonce.data(), nonce.size());  // aborts the process when the random source fails
}

namespace detail {

void set_nonce_source(NonceSource source) { nonce_source.store(source); }

}  // namespace detail
}  // namespace orlix::sync
