/*
 * Moves one byte range of a container to the object storage through a fixed sequence: read, hash,
 * authorize, PUT, complete. The bytes go only to the storage, while the sync service receives the
 * length, the checksum and the entity tag. Each step needs the result of the one before, and the
 * first failure ends the sequence.
 */
#include "sync/assets/asset_part_upload.h"

#include <fstream>

#include "orlix/core/base64.h"
#include "orlix/json/convert.h"
#include "orlix/net/url_encoding.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/digest.h"
#include "sync/api/asset_authorization.h"
#include "sync/api/object_storage_http.h"
#include "sync/assets/asset_failures.h"

namespace orlix::sync::assets {
namespace {

// Part 2 with the action "authorize" gives "/assets/<asset id>/parts/2/authorize".
std::string part_url(const AssetUploadContext& context, std::string_view asset_id, std::uint32_t part_number,
                     std::string_view action) {
  return context.client.url("/assets/" + net::percent_encode_path_segment(asset_id) + "/parts/" +
                            std::to_string(part_number) + "/" + std::string(action));
}

// Tab and the bytes 0x20 to 0x7E pass, so the quotes around a tag are accepted. The tag is later
// sent to the service just as the storage gave it.
bool is_usable_etag(std::string_view etag) {
  if (etag.empty() || etag.size() > kEtagMaxBytes) return false;
  for (const unsigned char c : etag) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// The PUT of the part to the object storage; the entity tag it answered.
Expected<std::string, AssetTransferError> store_part(const AssetUploadContext& context,
                                                     const AssetTransferAuthorization& authorization,
                                                     std::string bytes, std::stop_token stop) {
  // Checked before the request is built, so a refused authorization sends nothing to the storage.
  if (auto valid = api::validate_asset_authorization(authorization, "PUT", *context.clock); !valid) {
    return AssetTransferError(valid.error());
  }
  auto request = api::presigned_request(authorization, net::HttpMethod::Put, std::move(bytes));
  if (!request) return AssetTransferError(request.error());
  auto reply = api::send_to_object_storage(*request, stop, context.client.shutdown());
  if (!reply) return AssetTransferError(reply.error());
  if (reply->status < 200 || reply->status > 299) return api_error(SyncApiError::Kind::TemporarilyUnavailable);
  const auto etag = net::find_header(reply->headers, "etag");
  if (!etag || !is_usable_etag(*etag)) return api_error(SyncApiError::Kind::InvalidResponse);
  return std::string(*etag);
}

}  // namespace

Result<std::string> read_container_part(const std::filesystem::path& container, std::uint64_t offset,
                                        std::uint64_t length) {
  std::ifstream in(container, std::ios::binary);
  if (!in) return error::Error::io_message("cannot open " + container.string());
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in) return error::Error::io_message("cannot seek in " + container.string());
  std::string bytes(static_cast<std::size_t>(length), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  // Seeking beyond the end of a file need not fail, so the count read is the deciding test: a
  // 100-byte file read from 80 for 30 bytes yields 20 and is an error, not a short part.
  if (static_cast<std::uint64_t>(in.gcount()) != length) {
    return error::Error::io_message(container.string() + " ends before the part does");
  }
  return bytes;
}

Expected<void, AssetTransferError> upload_asset_part(const AssetUploadContext& context, std::string_view asset_id,
                                                     const std::filesystem::path& container,
                                                     std::uint32_t part_number, std::uint64_t offset,
                                                     std::uint64_t length,
                                                     const std::map<std::int32_t, CompletedPartState>& completed,
                                                     std::stop_token stop) {
  auto bytes = read_container_part(container, offset, length);
  if (!bytes) return AssetTransferError(AssetTransferError::Kind::Io);
  // Computed while the bytes are still here, since they are moved into the PUT later. The same
  // text serves the comparison with the held part and both service requests.
  const std::string checksum = base64::encode(sha256_digest(*bytes));

  // Size and checksum must both match: a part of equal length but other content, as from a newly
  // encrypted container, is sent again.
  if (auto held = completed.find(static_cast<std::int32_t>(part_number));
      held != completed.end() && held->second.size_bytes == length && held->second.checksum_sha256_base64 == checksum) {
    return {};
  }

  auto authorization = context.client.send_request<AssetTransferAuthorization>(
      net::HttpMethod::Post, part_url(context, asset_id, part_number, "authorize"),
      json::to_text(AssetPartAuthorizeRequest{1, context.device_id, length, checksum}), stop);
  if (!authorization) return AssetTransferError(authorization.error());

  auto etag = store_part(context, *authorization, std::move(*bytes), stop);
  if (!etag) return etag.error();

  // The part counts as done only when this request succeeds. If it fails after the PUT, the caller
  // gets an error although the storage has taken the bytes.
  auto session = context.client.send_request<AssetUploadSessionResponse>(
      net::HttpMethod::Post, part_url(context, asset_id, part_number, "complete"),
      json::to_text(AssetPartCompleteRequest{1, context.device_id, length, *etag, checksum}), stop);
  if (!session) return AssetTransferError(session.error());
  return {};
}

}  // namespace orlix::sync::assets
