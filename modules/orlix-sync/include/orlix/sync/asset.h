// The records of an encrypted audio asset: the manifest that describes an encrypted container (kept with the
// local transfer bookkeeping and inside a recording's sync document), and the sync service's reply to an upload
// session with the parts it already holds. Reading checks JSON types only: sizes, counts, digests, part numbers
// and etags are checked afterwards by the manifest and upload-session validations.
//   Result<AudioAssetManifest> m = json::from_text<AudioAssetManifest>(stored_manifest_json);
//   if (!m->validate()) ...;                                 // before trusting any of its numbers
//   Result<AssetUploadSessionResponse> s = json::from_bytes<AssetUploadSessionResponse>(body);
// The validations are pure and report only the SyncCryptoError variant; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/json/record.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

struct AudioAssetManifest {
  std::string asset_id;
  std::uint16_t format_version = 0;
  std::uint32_t key_epoch = 0;
  std::uint64_t plaintext_size = 0;
  std::uint64_t encrypted_size = 0;
  std::uint32_t chunk_size = 0;
  std::uint32_t chunk_count = 0;
  std::string plaintext_sha256;
  std::string ciphertext_sha256;
  std::optional<std::string> original_file_extension;

  // The checks, in this order, the first failure deciding: asset id not a UUID text, or chunk size 0
  // (InvalidAsset); more than 4,294,967,295 chunks (PayloadTooLarge); format version not 1, key epoch 0, chunk
  // size outside 65,536..67,108,864, a chunk count other than ceil(plaintext / chunk size), a digest that is
  // not 64 hexadecimal digits of either case, an encrypted size other than plaintext + 48 per chunk + 46, or a
  // present extension that is empty, over 12 bytes or not all ASCII letters and digits (InvalidAsset).
  Expected<void, SyncCryptoError> validate() const;
};

// One part of an asset upload that the service already holds.
struct AssetCompletedPart {
  std::int32_t part_number = 0;
  std::uint64_t size_bytes = 0;
  std::string etag;
  std::string checksum_sha256_base64;
};

struct AssetUploadSessionResponse {
  std::uint16_t protocol_version = 0;
  std::string asset_id;
  std::uint64_t encrypted_size = 0;
  std::uint64_t part_size = 0;
  std::int32_t part_count = 0;
  bool completed = false;
  std::vector<AssetCompletedPart> completed_parts;

  // InvalidAsset unless: protocol version 1; asset id a UUID text; encrypted size and part size each within
  // 1..50 GiB; part count within 1..10,000 and equal to ceil(encrypted size / part size); no more completed
  // parts than parts, and all of them when `completed`; and each completed part, in list order, numbered within
  // the part count and not seen before, with an etag not blank and at most 256 bytes, a checksum that is the
  // padded standard base64 of 32 bytes, and the size of its place (the part size, or the rest for the last).
  Expected<void, SyncCryptoError> validate() const;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::AudioAssetManifest> {
  using T = sync::AudioAssetManifest;
  static constexpr std::string_view name = "AudioAssetManifest";
  static constexpr auto fields = std::tuple{
      required("assetId", &T::asset_id),
      required("formatVersion", &T::format_version),
      required("keyEpoch", &T::key_epoch),
      required("plaintextSize", &T::plaintext_size),
      required("encryptedSize", &T::encrypted_size),
      required("chunkSize", &T::chunk_size),
      required("chunkCount", &T::chunk_count),
      required("plaintextSha256", &T::plaintext_sha256),
      required("ciphertextSha256", &T::ciphertext_sha256),
      // Unlike every other optional member of the sync records, left out rather than written as null.
      optional("originalFileExtension", &T::original_file_extension).omitted_when_absent(),
  };
};

template <>
struct Record<sync::AssetCompletedPart> {
  using T = sync::AssetCompletedPart;
  static constexpr std::string_view name = "AssetCompletedPart";
  static constexpr auto fields = std::tuple{
      required("partNumber", &T::part_number),
      required("sizeBytes", &T::size_bytes),
      required("etag", &T::etag),
      required("checksumSha256Base64", &T::checksum_sha256_base64),
  };
};

template <>
struct Record<sync::AssetUploadSessionResponse> {
  using T = sync::AssetUploadSessionResponse;
  static constexpr std::string_view name = "AssetUploadSessionResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("assetId", &T::asset_id),
      required("encryptedSize", &T::encrypted_size),
      required("partSize", &T::part_size),
      required("partCount", &T::part_count),
      required("completed", &T::completed),
      required("completedParts", &T::completed_parts),
  };
};

}  // namespace orlix::json
