// The audio asset routes of the fake sync service: upload sessions in parts presigned to the fake object store,
// their completion, downloads and deletion.
#include <chrono>
#include <string>
#include <vector>

#include "orlix/core/base64.h"
#include "orlix/core/uuid.h"
#include "orlix/json/convert.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/sync_status_records.h"
#include "support/fake_object_store.h"
#include "support/fake_sync_service.h"
#include "support/fake_sync_service_replies.h"

namespace orlix::testing {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

// Sets `expires_at` from the test's clock, while presigned() writes the same 600 seconds into the
// URL as text. A change to one must be made in the other.
constexpr std::chrono::seconds kPresignedLifetime{600};
// 10 GiB, 10,737,418,240 bytes, which asset_status reports as the limit. The ull suffix makes the
// product 64-bit; in plain int it would overflow.
constexpr std::uint64_t kStorageLimitBytes = 10ull * 1024 * 1024 * 1024;

using fake_sync::json_reply;
using fake_sync::refusal;

// The path's segments after "/api/v1/sync/assets".
std::vector<std::string> asset_route_segments(std::string_view path) {
  // "/api/v1/sync/assets/a1/parts/2/complete" gives {"a1", "parts", "2", "complete"}, and the bare
  // prefix gives an empty list. A trailing slash adds an empty last segment, so such a path
  // matches none of the fixed route shapes.
  std::vector<std::string> segments;
  // Needs a path at least as long as the prefix, since remove_prefix beyond the end is undefined.
  path.remove_prefix(std::string_view("/api/v1/sync/assets").size());
  while (!path.empty()) {
    path.remove_prefix(1);
    const auto end = path.find('/');
    segments.emplace_back(path.substr(0, end));
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
  }
  return segments;
}

// Compares the whole query string, so an extra parameter or a percent-encoded id does not match.
bool query_names_device(const RecordedHttpRequest& request, const std::string& device_id) {
  return request.query == "deviceId=" + device_id;
}

std::string part_path(const std::string& account, const std::string& asset_id, std::int32_t part_number) {
  return FakeSyncService::asset_part_path(account, asset_id, part_number);
}

// `part_number` must lie between 1 and the part count, or the unsigned subtraction wraps. With 20
// MiB in parts of 8 MiB, part 3 starts at 16 MiB and min(8, 4) gives 4 MiB; parts 1 and 2 are
// full.
std::uint64_t expected_part_size(std::uint64_t encrypted_size, std::uint64_t part_size, std::int32_t part_number) {
  const std::uint64_t offset = static_cast<std::uint64_t>(part_number - 1) * part_size;
  return std::min(part_size, encrypted_size - offset);
}

// `asset` is deduced with auto because StoredAsset is a private type of FakeSyncService, which a
// free function cannot name.
sync::AssetUploadSessionResponse session_of(const std::string& asset_id, const auto& asset) {
  sync::AssetUploadSessionResponse session{.protocol_version = 1, .asset_id = asset_id,
                                           .encrypted_size = asset.encrypted_size, .part_size = asset.part_size,
                                           .part_count = asset.part_count, .completed = asset.completed};
  // The map is ordered by part number, so the parts are listed ascending whatever order they were
  // completed in.
  for (const auto& [number, part] : asset.parts) session.completed_parts.push_back(part);
  return session;
}

// The query only has the shape of a presigned one. The signature is the first eight digits of a
// version 7 UUID, which are high bits of its millisecond time, so two URLs made for one path
// within moments of each other can be equal.
std::string presigned(const FakeObjectStore& store, const std::string& path) {
  return store.url(path + "?X-Amz-Expires=600&X-Amz-Signature=" + uuid::new_v7().substr(0, 8));
}

}  // namespace

void FakeSyncService::use_object_store(FakeObjectStore* store) {
  std::lock_guard lock(mutex_);
  object_store_ = store;
}

// Applies to sessions started or replaced afterwards, as a session keeps the size it was opened
// with. It must be above 0 because open_asset_upload divides by it.
void FakeSyncService::set_asset_part_size(std::uint64_t part_size) {
  std::lock_guard lock(mutex_);
  asset_part_size_ = part_size;
}

// Changes only the flag asset_status reports; whether the other routes work depends on the object
// store.
void FakeSyncService::set_audio_storage_available(bool available) {
  std::lock_guard lock(mutex_);
  audio_storage_available_ = available;
}

// The ids come out in ascending order, the order of the map's keys, and not in the order of
// completion.
std::vector<std::string> FakeSyncService::completed_assets(const std::string& account) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [key, asset] : assets_) {
    if (key.first == account && asset.completed) ids.push_back(key.second);
  }
  return ids;
}

// The account goes in as 16 hex digits of its SHA-256, so characters such as "/" in it cannot
// change the path's shape.
std::string FakeSyncService::asset_object_path(const std::string& account, const std::string& asset_id) {
  return "/objects/" + sync::sha256_hex(account).substr(0, 16) + "/" + asset_id;
}

std::string FakeSyncService::asset_part_path(const std::string& account, const std::string& asset_id,
                                             std::int32_t part_number) {
  return asset_object_path(account, asset_id) + "/part-" + std::to_string(part_number);
}

// Routes on method and segments. GET and DELETE name the device in the query, which is compared
// with the signer here; POST routes name it in the body, which each handler compares itself.
TestHttpReply FakeSyncService::assets(const RecordedHttpRequest& request, const std::string& account,
                                      const std::string& signer) {
  const auto segments = asset_route_segments(request.path);
  const auto& method = request.method;
  // Comes before the store check, so the status is answered even when no store is set.
  if (method == "GET" && segments == std::vector<std::string>{"status"}) {
    if (!query_names_device(request, signer)) return refusal(403, "sync_device_forbidden");
    return asset_status(account);
  }
  {
    // The inner block releases the mutex before a handler is called. The handlers lock it again,
    // and std::mutex is not recursive, so holding it here would deadlock them.
    std::lock_guard lock(mutex_);
    if (object_store_ == nullptr) return refusal(503, "sync_asset_storage_unavailable");
  }
  if (method == "POST" && segments == std::vector<std::string>{"uploads"}) {
    return open_asset_upload(request, account, signer);
  }
  if (segments.empty()) return refusal(404, "not_found");
  const std::string& asset_id = segments[0];
  if (segments.size() == 4 && method == "POST" && segments[1] == "parts") {
    std::int32_t number = 0;
    try {
      // Text with no leading number, or one too large for int, throws and gives 404. A 0 parses,
      // and authorize_asset_part then refuses it with 400.
      number = std::stoi(segments[2]);
    } catch (const std::exception&) {
      return refusal(404, "not_found");
    }
    if (segments[3] == "authorize") return authorize_asset_part(request, account, signer, asset_id, number);
    if (segments[3] == "complete") return complete_asset_part(request, account, signer, asset_id, number);
  }
  if (segments.size() == 2 && method == "POST" && segments[1] == "complete") {
    return complete_asset(request, account, signer, asset_id);
  }
  if (segments.size() == 2 && method == "GET" && segments[1] == "download") {
    if (!query_names_device(request, signer)) return refusal(403, "sync_device_forbidden");
    return asset_download(account, asset_id);
  }
  if (segments.size() == 1 && method == "DELETE") {
    if (!query_names_device(request, signer)) return refusal(403, "sync_device_forbidden");
    return delete_asset(account, asset_id);
  }
  return refusal(404, "not_found");
}

TestHttpReply FakeSyncService::asset_status(const std::string& account) {
  std::lock_guard lock(mutex_);
  sync::AssetStorageStatusResponse status{.protocol_version = 1, .available = audio_storage_available_,
                                          .limit_bytes = kStorageLimitBytes};
  // An unfinished upload counts as reserved with its full declared size from the moment it is
  // opened, however few parts have arrived. One completed asset of 5 MB and one open session of 3
  // MB give used 5 MB, reserved 3 MB.
  for (const auto& [key, asset] : assets_) {
    if (key.first != account) continue;
    (asset.completed ? status.used_bytes : status.reserved_bytes) += asset.encrypted_size;
  }
  return json_reply(200, json::to_text(status));
}

TestHttpReply FakeSyncService::open_asset_upload(const RecordedHttpRequest& request, const std::string& account,
                                                 const std::string& signer) {
  auto asked = json::from_text<sync::AssetUploadSessionRequest>(request.body);
  if (!asked || asked->protocol_version != 1 || asked->device_id != signer || !uuid::is_uuid_text(asked->asset_id) ||
      asked->encrypted_size == 0) {
    return refusal(400, "sync_asset_request_invalid");
  }
  std::lock_guard lock(mutex_);
  // operator[] creates an empty entry for a new id. Its size is 0, and a request for 0 bytes was
  // refused above, so a new entry never counts as `same` and is filled in below.
  StoredAsset& asset = assets_[{account, asked->asset_id}];
  // Asking again with the same size and digest resumes the session: the recorded parts and the
  // part size stay, and the reply tells the client which parts are done.
  const bool same = asset.encrypted_size == asked->encrypted_size &&
                    asset.ciphertext_sha256 == asked->ciphertext_sha256;
  // A completed asset cannot be replaced by other content under its id; it has to be deleted
  // first.
  if (asset.completed && !same) return refusal(409, "sync_asset_conflict");
  if (!same) {
    // The part count is rounded up: 20 MiB in parts of 8 MiB gives 3, exactly 16 MiB gives 2.
    // Replacing the entry also forgets the parts recorded for the earlier content.
    asset = StoredAsset{.encrypted_size = asked->encrypted_size, .ciphertext_sha256 = asked->ciphertext_sha256,
                        .part_size = asset_part_size_,
                        .part_count = static_cast<std::int32_t>((asked->encrypted_size + asset_part_size_ - 1) /
                                                                asset_part_size_)};
  }
  return json_reply(200, json::to_text(session_of(asked->asset_id, asset)));
}

TestHttpReply FakeSyncService::authorize_asset_part(const RecordedHttpRequest& request, const std::string& account,
                                                    const std::string& signer, const std::string& asset_id,
                                                    std::int32_t part_number) {
  auto asked = json::from_text<sync::AssetPartAuthorizeRequest>(request.body);
  if (!asked || asked->protocol_version != 1 || asked->device_id != signer) {
    return refusal(400, "sync_asset_request_invalid");
  }
  std::lock_guard lock(mutex_);
  auto found = assets_.find({account, asset_id});
  // A completed asset takes no more parts and is answered like an unknown one.
  if (found == assets_.end() || found->second.completed) return refusal(404, "sync_asset_not_found");
  const StoredAsset& asset = found->second;
  // The range test must stay first, since expected_part_size is only valid for a part number
  // within it.
  if (part_number < 1 || part_number > asset.part_count ||
      asked->size_bytes != expected_part_size(asset.encrypted_size, asset.part_size, part_number)) {
    return refusal(400, "sync_asset_part_invalid");
  }
  // Nothing is recorded here, so a client may ask again for the same part. The checksum it
  // announced comes back as a header to send with the PUT.
  sync::AssetTransferAuthorization authorization{
      .protocol_version = 1, .method = "PUT",
      .url = presigned(*object_store_, part_path(account, asset_id, part_number)),
      .headers = {{"content-type", "application/octet-stream"},
                  {"x-amz-checksum-sha256", asked->checksum_sha256_base64}},
      .expires_at = clock_.now() + kPresignedLifetime};
  return json_reply(200, json::to_text(authorization));
}

TestHttpReply FakeSyncService::complete_asset_part(const RecordedHttpRequest& request, const std::string& account,
                                                   const std::string& signer, const std::string& asset_id,
                                                   std::int32_t part_number) {
  auto asked = json::from_text<sync::AssetPartCompleteRequest>(request.body);
  if (!asked || asked->protocol_version != 1 || asked->device_id != signer || asked->etag.empty()) {
    return refusal(400, "sync_asset_request_invalid");
  }
  std::lock_guard lock(mutex_);
  auto found = assets_.find({account, asset_id});
  if (found == assets_.end() || found->second.completed) return refusal(404, "sync_asset_not_found");
  // The part is judged by the bytes the store holds, so the PUT must have arrived before this
  // call.
  const auto stored = object_store_->object(part_path(account, asset_id, part_number));
  // Part checksums are base64 of the raw digest, unlike the whole asset's SHA-256, which is
  // compared as hex.
  if (!stored || stored->size() != asked->size_bytes ||
      base64::encode(sync::sha256_digest(*stored)) != asked->checksum_sha256_base64) {
    return refusal(400, "sync_asset_part_invalid");
  }
  // Keyed by number, so completing a part twice overwrites its entry and adds no duplicate.
  found->second.parts[part_number] = {part_number, asked->size_bytes, asked->etag, asked->checksum_sha256_base64};
  return json_reply(200, json::to_text(session_of(asset_id, found->second)));
}

TestHttpReply FakeSyncService::complete_asset(const RecordedHttpRequest& request, const std::string& account,
                                              const std::string& signer, const std::string& asset_id) {
  auto asked = json::from_text<sync::AssetUploadCompleteRequest>(request.body);
  if (!asked || asked->protocol_version != 1 || asked->device_id != signer) {
    return refusal(400, "sync_asset_request_invalid");
  }
  std::lock_guard lock(mutex_);
  auto found = assets_.find({account, asset_id});
  if (found == assets_.end()) return refusal(404, "sync_asset_not_found");
  StoredAsset& asset = found->second;
  // Repeating the request for a completed asset skips the assembly and gets the same session back.
  if (!asset.completed) {
    std::vector<std::string> parts;
    // Collects the paths from 1 upwards, the order in which the parts make up the ciphertext, and
    // stops at the first part not yet completed.
    for (std::int32_t n = 1; n <= asset.part_count; ++n) {
      if (!asset.parts.contains(n)) return refusal(409, "sync_asset_parts_missing");
      parts.push_back(part_path(account, asset_id, n));
    }
    const std::string whole = asset_object_path(account, asset_id);
    if (!object_store_->assemble(whole, parts)) return refusal(409, "sync_asset_parts_missing");
    const auto joined = object_store_->object(whole);
    // Parts that each matched their own checksum can still join to something other than the
    // content declared at opening, so the whole is checked too.
    if (!joined || joined->size() != asset.encrypted_size || sync::sha256_hex(*joined) != asset.ciphertext_sha256) {
      object_store_->remove(whole);
      // The session itself stays open, but with no part recorded: each must be completed again
      // before another attempt gets past the loop above.
      asset.parts.clear();
      return refusal(409, "sync_asset_digest_mismatch");
    }
    // Set only after the digest matched. From here on the asset can be downloaded and counts as
    // used storage.
    asset.completed = true;
  }
  return json_reply(200, json::to_text(session_of(asset_id, asset)));
}

TestHttpReply FakeSyncService::asset_download(const std::string& account, const std::string& asset_id) {
  std::lock_guard lock(mutex_);
  auto found = assets_.find({account, asset_id});
  // An upload still in progress is answered like an unknown asset.
  if (found == assets_.end() || !found->second.completed) return refusal(404, "sync_asset_not_found");
  sync::AssetDownloadResponse reply{
      .protocol_version = 1, .asset_id = asset_id, .ciphertext_sha256 = found->second.ciphertext_sha256,
      .encrypted_size = found->second.encrypted_size,
      .authorization = {.protocol_version = 1, .method = "GET",
                        .url = presigned(*object_store_, asset_object_path(account, asset_id)), .headers = {},
                        .expires_at = clock_.now() + kPresignedLifetime}};
  return json_reply(200, json::to_text(reply));
}

TestHttpReply FakeSyncService::delete_asset(const std::string& account, const std::string& asset_id) {
  std::lock_guard lock(mutex_);
  auto found = assets_.find({account, asset_id});
  // A second DELETE of the same asset gets this 404, because the first erased the entry.
  if (found == assets_.end()) return refusal(404, "sync_asset_not_found");
  // Runs over the full part count and not the recorded parts, since a part may have been uploaded
  // but never reported complete. The entry is erased last because the count is read from it.
  for (std::int32_t n = 1; n <= found->second.part_count; ++n) object_store_->remove(part_path(account, asset_id, n));
  object_store_->remove(asset_object_path(account, asset_id));
  assets_.erase(found);
  return json_reply(200, json::to_text(sync::DeleteAssetResponse{1, asset_id, true}));
}

}  // namespace orlix::testing
