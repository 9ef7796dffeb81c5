// The records of an encrypted audio asset: the manifest that describes an encrypted container (kept with the
// local transfer bookkeeping and inside a recording's sync document), and the sync service's reply to an upload
// session with the parts it already holds. Reading checks JSON types only: sizes, counts, digests, part numbers
// and etags are checked afterwards by the manifest and upload-session validations.
//   Result<AudioAssetManifest> m = json::from_text<AudioAssetManifest>(stored_manifest_json);
//   Result<AssetUploadSessionResponse> s = json::from_bytes<AssetUploadSessionResponse>(body);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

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
