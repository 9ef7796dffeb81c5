// SHA-256 through libsodium.
#include "orlix/sync/digest.h"

#include <sodium.h>

#include <new>

#include "sodium_ready.h"

namespace orlix::sync {
namespace {

// The hash state is placed in raw storage inside Sha256, so libsodium's type has to stay within
// this size and alignment.
static_assert(sizeof(crypto_hash_sha256_state) <= 128);
static_assert(alignof(crypto_hash_sha256_state) <= 16);

}  // namespace

Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  Sha256Digest digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return digest;
}

Sha256Digest sha256_digest(std::string_view bytes) {
  return sha256_digest(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest sha256_digest_of_buffer(std::string buffer) { return sha256_digest(std::string_view(buffer)); }

void lower_hex_byte(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // The high half goes first: 0x3F appends '3' and then 'f'.
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

std::string hex_digest(const Sha256Digest& digest) {
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) lower_hex_byte(out, byte);
  return out;
}

std::string sha256_hex(std::string_view bytes) { return hex_digest(sha256_digest(bytes)); }

// Accepts both letter cases, while hex_digest writes lower case only. A text can therefore pass
// here and still differ from a computed digest when compared as a string.
bool is_hex_digest_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

Sha256::Sha256() : state_{} {
  ensure_sodium();
  // Placement new starts the life of libsodium's state inside the raw bytes; update and finish
  // reach that object through std::launder.
  crypto_hash_sha256_init(new (state_.data()) crypto_hash_sha256_state);
}

void Sha256::update(std::span<const std::uint8_t> block) {
  crypto_hash_sha256_update(std::launder(reinterpret_cast<crypto_hash_sha256_state*>(state_.data())), block.data(),
                            block.size());
}

// Finalizing uses up the state, so neither update nor a second finish may follow on the same
// object.
Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  crypto_hash_sha256_final(std::launder(reinterpret_cast<crypto_hash_sha256_state*>(state_.data())), digest.data());
  return digest;
}

}  // namespace orlix::sync
