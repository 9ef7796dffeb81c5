// The one place that uses libsodium in orlix-db.
#include <sodium.h>

#include <array>
#include <mutex>

#include "orlix/db/repository/sync_local.h"

namespace orlix::db::sync_local {

std::string plaintext_sha256(std::string_view document) {
  // sodium_init() is asked for before any other call; its only possible failure concerns the random
  // generator, which hashing does not use, so the result is not needed here.
  static std::once_flag init;
  std::call_once(init, [] { [[maybe_unused]] const int initialised = sodium_init(); });

  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(document.data()), document.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0F];
  }
  return hex;
}

}  // namespace orlix::db::sync_local
