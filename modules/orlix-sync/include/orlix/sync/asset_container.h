// The layout of an encrypted audio container (".oxa"): a 46-byte fixed header, then chunk records that each
// carry their index, plaintext length, nonce and XChaCha20-Poly1305 ciphertext with tag. The header and the
// chunk's place are the chunk's associated data, so a chunk moved to another place, container, key epoch or
// declared size fails to open. All integers big-endian.
//   auto header = asset::fixed_header(asset_id, epoch, asset::kWriterChunkSize, plaintext_size);
//   auto aad = asset::chunk_aad(header, index, length);
// Pure; safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "orlix/sync/document_checks.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync::asset {

inline constexpr std::size_t kFixedHeaderBytes = 46;
inline constexpr std::size_t kChunkAadBytes = kFixedHeaderBytes + 8;
// Index, length, nonce and tag: what each chunk record adds to its plaintext.
inline constexpr std::size_t kChunkOverheadBytes = 48;
inline constexpr std::size_t kChunkNonceBytes = 24;
inline constexpr std::size_t kChunkTagBytes = 16;
inline constexpr std::uint16_t kFormatVersion = 1;
// The chunk size of the containers this system writes, and the range of those it reads.
inline constexpr std::uint32_t kWriterChunkSize = 8'388'608;
inline constexpr std::uint32_t kMinChunkSize = 65'536;
inline constexpr std::uint32_t kMaxChunkSize = 67'108'864;

using FixedHeader = std::array<std::uint8_t, kFixedHeaderBytes>;
using ChunkAad = std::array<std::uint8_t, kChunkAadBytes>;

// "ORLIX-AUDIO" and a zero byte, format version (2 bytes), the asset id's 16 bytes, key epoch (4), chunk size
// (4), plaintext size (8).
FixedHeader fixed_header(const UuidBytes& asset_id, std::uint32_t key_epoch, std::uint32_t chunk_size,
                         std::uint64_t plaintext_size);

// The header followed by the chunk's index and plaintext length (4 bytes each).
ChunkAad chunk_aad(const FixedHeader& header, std::uint32_t chunk_index, std::uint32_t chunk_length);

// A file-system failure as SyncCryptoError::Io carrying its display text ("No such file or directory (os
// error 2)").
SyncCryptoError io_error(const std::error_code& failure);

// ceil(plaintext_size / chunk_size); chunk_size is not 0.
constexpr std::uint64_t chunk_count(std::uint64_t plaintext_size, std::uint64_t chunk_size) {
  return plaintext_size / chunk_size + (plaintext_size % chunk_size != 0 ? 1 : 0);
}

}  // namespace orlix::sync::asset
