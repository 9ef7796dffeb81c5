// SHA-256 digests (FIPS 180-4) and their text: 64 lower-case hexadecimal digits, two per byte in byte order.
// Used for document digests, lock and spool names, record-state fingerprints and the audio asset checksums.
//   std::string text = sync::sha256_hex(row_json);         // "2cf24dba5fb0a30e..."
//   sync::Sha256 h; h.update(block); ...; auto digest = h.finish();
// Pure functions; a Sha256 is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orlix::sync {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes);
Sha256Digest sha256_digest(std::string_view bytes);
// The digest of a buffer that is released once hashed, for callers that build a text only to hash it.
Sha256Digest sha256_digest_of_buffer(std::string buffer);

// The two lower-case hexadecimal digits of `byte` ("0a" for 10) appended to `out`.
void lower_hex_byte(std::string& out, std::uint8_t byte);
// The 64-digit text of a digest.
std::string hex_digest(const Sha256Digest& digest);
// hex_digest(sha256_digest(bytes)).
std::string sha256_hex(std::string_view bytes);
// Whether `text` is 64 hexadecimal digits, of either case: the form a received digest must have.
bool is_hex_digest_text(std::string_view text);

// A running SHA-256 over blocks given one after another.
class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> block);
  // The digest of everything given so far. The hash must not be updated afterwards.
  Sha256Digest finish();

 private:
  // Holds the library's hash state; its size and alignment are checked where the library is included.
  alignas(16) std::array<std::byte, 128> state_;
};

}  // namespace orlix::sync
