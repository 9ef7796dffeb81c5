// The requests of the encrypted-audio endpoints and the replies that have no record of their own elsewhere: an
// upload session and its completion, the authorisation and completion of one part, the download reply with
// its presigned request, and the deletion of a stored asset. Reading checks JSON types only; the transfers
// check the values (asset id, sizes, digest, the presigned request) before they use them.
//   std::string body = json::to_text(AssetUploadSessionRequest{1, device_id, asset_id, size, digest});
//   Result<AssetDownloadResponse> d = json::from_bytes<AssetDownloadResponse>(reply_body);
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "orlix/json/record.h"
#include "orlix/sync/asset_transfer.h"

namespace orlix::sync {

// POST …/assets/uploads: opens (or resumes) the upload of one encrypted container.
struct AssetUploadSessionRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::string asset_id;
  std::uint64_t encrypted_size = 0;
  std::string ciphertext_sha256;
};

// POST …/assets/{id}/complete, once every part is stored.
struct AssetUploadCompleteRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
};

// POST to a part's authorize URL: asks for the presigned request that stores the part.
struct AssetPartAuthorizeRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::uint64_t size_bytes = 0;
  std::string checksum_sha256_base64;  // padded standard base64 of the part's SHA-256
};

// POST to a part's complete URL, with the entity tag the object storage gave the part.
struct AssetPartCompleteRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::uint64_t size_bytes = 0;
  std::string etag;
  std::string checksum_sha256_base64;
};

// The reply of GET …/assets/{id}/download: the container's size and digest, and how to fetch it.
struct AssetDownloadResponse {
  std::uint16_t protocol_version = 0;
  std::string asset_id;
  std::string ciphertext_sha256;
  std::uint64_t encrypted_size = 0;
  AssetTransferAuthorization authorization;
};

// The reply of DELETE …/assets/{id}.
struct DeleteAssetResponse {
  std::uint16_t protocol_version = 0;
  std::string asset_id;
  bool deleted = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::AssetUploadSessionRequest> {
  using T = sync::AssetUploadSessionRequest;
  static constexpr std::string_view name = "AssetUploadSessionRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("assetId", &T::asset_id),
      required("encryptedSize", &T::encrypted_size),
      required("ciphertextSha256", &T::ciphertext_sha256),
  };
};

template <>
struct Record<sync::AssetUploadCompleteRequest> {
  using T = sync::AssetUploadCompleteRequest;
  static constexpr std::string_view name = "AssetUploadCompleteRequest";
  static constexpr auto fields =
      std::tuple{required("protocolVersion", &T::protocol_version), required("deviceId", &T::device_id)};
};

template <>
struct Record<sync::AssetPartAuthorizeRequest> {
  using T = sync::AssetPartAuthorizeRequest;
  static constexpr std::string_view name = "AssetPartAuthorizeRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("sizeBytes", &T::size_bytes),
      required("checksumSha256Base64", &T::checksum_sha256_base64),
  };
};

template <>
struct Record<sync::AssetPartCompleteRequest> {
  using T = sync::AssetPartCompleteRequest;
  static constexpr std::string_view name = "AssetPartCompleteRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("sizeBytes", &T::size_bytes),
      required("etag", &T::etag),
      required("checksumSha256Base64", &T::checksum_sha256_base64),
  };
};

template <>
struct Record<sync::AssetDownloadResponse> {
  using T = sync::AssetDownloadResponse;
  static constexpr std::string_view name = "AssetDownloadResponse";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("assetId", &T::asset_id),
      required("ciphertextSha256", &T::ciphertext_sha256),
      required("encryptedSize", &T::encrypted_size),
      required("authorization", &T::authorization),
  };
};

template <>
struct Record<sync::DeleteAssetResponse> {
  using T = sync::DeleteAssetResponse;
  static constexpr std::string_view name = "DeleteAssetResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("assetId", &T::asset_id),
      required("deleted", &T::deleted),
  };
};

}  // namespace orlix::json
