/*
 * Builds the byte strings that identify an encrypted audio container and its chunks. The fixed
 * header opens the file, and chunk_aad extends that same header with a chunk's index and length,
 * so each chunk's tag is bound to its asset, key epoch, sizes and position. Encryption and
 * decryption both build them here, so a changed field order or width makes existing containers
 * unreadable.
 */
#include "orlix/sync/asset_container.h"

#include <algorithm>
#include <string_view>

#include "big_endian.h"
#include "orlix/core/error.h"

namespace orlix::sync::asset {
namespace {

// The length is given because the final NUL belongs to the magic; measured as a C string it would
// be 11 bytes.
constexpr std::string_view kMagic{"ORLIX-AUDIO\0", 12};

// Returns the position after the written bytes, so that calls can be chained. It checks no bounds.
template <std::size_t Width, class Int>
std::uint8_t* put_big_endian(std::uint8_t* at, Int value) {
  const auto bytes = big_endian<Width>(value);
  return std::copy(bytes.begin(), bytes.end(), at);
}

}  // namespace

FixedHeader fixed_header(const UuidBytes& asset_id, std::uint32_t key_epoch, std::uint32_t chunk_size,
                         std::uint64_t plaintext_size) {
  FixedHeader header{};
  std::uint8_t* at = std::copy(kMagic.begin(), kMagic.end(), header.data());
  at = put_big_endian<2>(at, kFormatVersion);
  at = std::copy(asset_id.begin(), asset_id.end(), at);
  at = put_big_endian<4>(at, key_epoch);
  at = put_big_endian<4>(at, chunk_size);
  put_big_endian<8>(at, plaintext_size);
  return header;
}

ChunkAad chunk_aad(const FixedHeader& header, std::uint32_t chunk_index, std::uint32_t chunk_length) {
  ChunkAad aad{};
  std::uint8_t* at = std::copy(header.begin(), header.end(), aad.data());
  at = put_big_endian<4>(at, chunk_index);
  put_big_endian<4>(at, chunk_length);
  return aad;
}

SyncCryptoError io_error(const std::error_code& failure) {
  return SyncCryptoError::io(error::describe_io_error(failure));
}

}  // namespace orlix::sync::asset
