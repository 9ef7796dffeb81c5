// The consistency checks of an audio asset's manifest and of the sync service's upload-session reply.
#include <algorithm>
#include <limits>
#include <unordered_set>

#include "orlix/core/base64.h"
#include "orlix/core/white_space.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_container.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/document_checks.h"

namespace orlix::sync {
namespace {

// The limit is on the extension alone; is_extension admits only letters and digits, so a leading
// dot or a path separator is refused.
constexpr std::size_t kMaxExtensionBytes = 12;
constexpr std::uint64_t kMaxUploadBytes = 53'687'091'200;  // 50 GiB
constexpr std::int32_t kMaxUploadParts = 10'000;
constexpr std::size_t kMaxEtagBytes = 256;

bool is_extension(std::string_view text) {
  return !text.empty() && text.size() <= kMaxExtensionBytes && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Checks the form only: the text must decode to 32 bytes, the length of a SHA-256 digest. Nothing
// here compares it with a part's content.
bool is_part_checksum(std::string_view text) {
  const auto decoded = base64::decode(text);
  return decoded && decoded->size() == 32;
}

// Rounds up without first adding b - 1 to a, a sum that could wrap. 100 by 40 gives 2 + 1 = 3. b
// must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

Expected<void, SyncCryptoError> AudioAssetManifest::validate() const {
  if (!is_uuid_text(asset_id) || chunk_size == 0) return SyncCryptoError::InvalidAsset;
  const std::uint64_t chunks = asset::chunk_count(plaintext_size, chunk_size);
  // The container stores a chunk's index in four bytes. This comes before the chunk size limits,
  // so a tiny chunk size with a huge plaintext reports PayloadTooLarge, not InvalidAsset.
  if (chunks > std::numeric_limits<std::uint32_t>::max()) return SyncCryptoError::PayloadTooLarge;
  if (format_version != asset::kFormatVersion || key_epoch == 0 || chunk_size < asset::kMinChunkSize ||
      chunk_size > asset::kMaxChunkSize || chunk_count != chunks || !is_hex_digest_text(plaintext_sha256) ||
      !is_hex_digest_text(ciphertext_sha256)) {
    return SyncCryptoError::InvalidAsset;
  }
  // Cannot overflow: fewer than 2^32 chunks of at most 64 MiB each.
  if (encrypted_size != plaintext_size + asset::kChunkOverheadBytes * chunks + asset::kFixedHeaderBytes) {
    return SyncCryptoError::InvalidAsset;
  }
  if (original_file_extension && !is_extension(*original_file_extension)) return SyncCryptoError::InvalidAsset;
  return {};
}

Expected<void, SyncCryptoError> AssetUploadSessionResponse::validate() const {
  const auto within = [](std::uint64_t v, std::uint64_t low, std::uint64_t high) { return v >= low && v <= high; };
  // The order matters: part_size is known to be at least 1 before ceil_div divides by it, and
  // part_count to be positive before the cast to unsigned.
  if (protocol_version != 1 || !is_uuid_text(asset_id) || !within(encrypted_size, 1, kMaxUploadBytes) ||
      !within(part_size, 1, kMaxUploadBytes) || part_count < 1 || part_count > kMaxUploadParts ||
      static_cast<std::uint64_t>(part_count) != ceil_div(encrypted_size, part_size)) {
    return SyncCryptoError::InvalidAsset;
  }
  const auto parts = static_cast<std::size_t>(part_count);
  // A finished session must list all its parts. As the loop below refuses repeated and
  // out-of-range numbers, a full count means that no part is missing.
  if (completed_parts.size() > parts || (completed && completed_parts.size() < parts)) {
    return SyncCryptoError::InvalidAsset;
  }
  std::unordered_set<std::int32_t> seen;
  for (const AssetCompletedPart& part : completed_parts) {
    if (part.part_number < 1 || part.part_number > part_count || !seen.insert(part.part_number).second ||
        text::is_blank(part.etag) || part.etag.size() > kMaxEtagBytes ||
        !is_part_checksum(part.checksum_sha256_base64)) {
      return SyncCryptoError::InvalidAsset;
    }
    // Part numbers start at 1. The count check above keeps the offset below encrypted_size, so the
    // subtraction cannot wrap. With 100 bytes in parts of 40, part 3 starts at 80 and must hold
    // min(40, 20) = 20 bytes.
    const std::uint64_t offset = static_cast<std::uint64_t>(part.part_number - 1) * part_size;
    if (part.size_bytes != std::min(part_size, encrypted_size - offset)) return SyncCryptoError::InvalidAsset;
  }
  return {};
}

}  // namespace orlix::sync
