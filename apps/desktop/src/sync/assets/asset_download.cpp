/*
 * Returns the path of a recording's audio, fetching and decrypting the remote copy when no usable
 * local file exists. Control runs from the database row to the service's reply, then through a
 * streamed transfer into a partial container, the decryption, and last the row update. Each stage
 * checks its input before the next one starts: the manifest must name the asset, the reply must
 * agree with the manifest, and the bytes must agree with the reply. The row is changed only after
 * the decrypted file is in place, so a failure before that leaves the recording as it was.
 */
#include "sync/assets/asset_download.h"

#include <fstream>
#include <optional>
#include <stop_token>
#include <system_error>

#include "orlix/core/folder_containment.h"
#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/net/url_encoding.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_container_jobs.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/digest.h"
#include "sync/api/asset_authorization.h"
#include "sync/api/object_storage_http.h"
#include "sync/assets/asset_failures.h"
#include "sync/assets/asset_statements.h"
#include "sync/assets/asset_upload_context.h"

namespace orlix::sync::assets {
namespace {

constexpr std::uint64_t kDownloadMaxBytes = 53'687'091'200;  // 50 GiB

using Kind = AssetTransferError::Kind;

struct StoredRecording {
  std::string file_path;
  std::optional<std::string> remote_asset_id;
  std::optional<std::string> manifest_json;
};

// A missing column, a NULL and a value of another storage class all read as none, so callers have
// one case to handle.
std::optional<std::string> optional_text(const db::Row& row, std::string_view column) {
  const db::SqlValue* value = row.find(column);
  if (value == nullptr || value->storage_class() != db::StorageClass::Text) return std::nullopt;
  return value->as_text();
}

Expected<StoredRecording, AssetTransferError> load_recording(const AssetDownloadContext& context) {
  auto rows = query_asset_rows(*context.db,
                               "SELECT file_path, remote_asset_id, remote_asset_manifest_json FROM recordings "
                               "WHERE id = ? AND owner_key = ? AND deleted_at IS NULL",
                               {context.recording_id, context.account_scope});
  if (!rows) return rows.error();
  // A deleted recording or one of another account looks the same as an unknown id.
  if (rows->empty()) return transfer_error(Kind::Database);
  const db::Row& row = rows->front();
  // A file path that is not text becomes "", which names_existing_file turns down, so the download
  // goes ahead.
  return StoredRecording{optional_text(row, "file_path").value_or(""), optional_text(row, "remote_asset_id"),
                         optional_text(row, "remote_asset_manifest_json")};
}

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// file, and the audio is fetched.
bool names_existing_file(const std::string& file_path) {
  std::error_code ec;
  return !text::trim_white_space(file_path).empty() && std::filesystem::is_regular_file(file_path, ec);
}

// The service's word on the asset must agree with what the recording's manifest says of it.
bool reply_matches_manifest(const AssetDownloadResponse& reply, const AudioAssetManifest& manifest,
                            std::string_view asset_id) {
  // The comparison is exact, so a digest or an id that differs only in letter case is a mismatch.
  return reply.asset_id == asset_id && reply.encrypted_size == manifest.encrypted_size &&
         reply.ciphertext_sha256 == manifest.ciphertext_sha256;
}

// Bounds what a reply may announce before a byte is requested, since fetch_container uses
// encrypted_size as the limit of the transfer. The 64 hex digits are the 32 bytes of a SHA-256.
bool reply_is_consistent(const AssetDownloadResponse& reply) {
  return reply.protocol_version == 1 && uuid::is_uuid_text(reply.asset_id) && reply.encrypted_size >= 1 &&
         reply.encrypted_size <= kDownloadMaxBytes && reply.ciphertext_sha256.size() == 64 &&
         is_hex_digest_text(reply.ciphertext_sha256);
}

// Streams the presigned GET into `destination`, checking the length as it goes and the digest at the end.
Expected<void, AssetTransferError> fetch_container(const net::HttpRequest& request, net::HttpClient& http,
                                                   const std::filesystem::path& destination,
                                                   const AssetDownloadResponse& reply, std::stop_token shutdown) {
  // One source serves both the application's shutdown and the failures found in the callbacks
  // below, as the request takes a single token.
  std::stop_source abort;
  std::stop_callback forward_shutdown(shutdown, [&abort] { abort.request_stop(); });
  std::optional<AssetTransferError> failure;
  std::ofstream out;
  Sha256 hash;
  std::uint64_t total = 0;
  // Keeps the first failure only. Stopping the request makes the send fail too, and without this
  // record that secondary error would hide the real reason.
  auto fail = [&](SyncApiError::Kind kind) {
    if (!failure) failure = api_error(kind);
    abort.request_stop();
  };
  net::HttpStreamSink sink{
      .on_head =
          [&](const net::HttpResponse& head) {
            // The file is not opened for a status outside 2xx, so an error page is never stored as
            // a container.
            if (head.status < 200 || head.status > 299) return fail(SyncApiError::Kind::TemporarilyUnavailable);
            out.open(destination, std::ios::binary | std::ios::trunc);
            if (!out) fail(SyncApiError::Kind::TemporarilyUnavailable);
          },
      .on_chunk =
          [&](std::string_view chunk) {
            // Chunks that still arrive after the stop was requested are neither hashed nor
            // written.
            if (failure) return;
            // The sum saturates instead of wrapping: with total at UINT64_MAX - 5, a chunk of 10
            // bytes gives UINT64_MAX, not 4, and so still exceeds the limit.
            total = chunk.size() > UINT64_MAX - total ? UINT64_MAX : total + chunk.size();
            // With 1000 bytes announced, two chunks of 600 reach 1200, and the transfer stops
            // before the second is hashed or written. The file therefore never grows past the
            // announced size.
            if (total > reply.encrypted_size) return fail(SyncApiError::Kind::InvalidResponse);
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
            hash.update(bytes);
            if (!out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
              fail(SyncApiError::Kind::TemporarilyUnavailable);
            }
          },
  };
  auto sent = http.send_streamed(request, sink, abort.get_token());
  // Looked at before the result of the send, because a recorded failure is also what stopped the
  // request.
  if (failure) return *failure;
  // Once the storage has answered, a transfer that breaks off is the storage's failure, not the network's,
  // unless the application's end cut it short.
  if (!sent && out.is_open() && !shutdown.stop_requested()) {
    return api_error(SyncApiError::Kind::TemporarilyUnavailable);
  }
  // What remains here is a request that failed before a 2xx head opened the file, or one cut short
  // by the shutdown.
  if (!sent) return AssetTransferError(api::unanswered_request_error(sent.error(), shutdown));
  if (!out.is_open()) out.open(destination, std::ios::binary | std::ios::trunc);  // an empty body
  // Pushes the buffered bytes out so that a late write error, such as a full disk, shows in the
  // stream's state before the container is accepted.
  out.flush();
  if (!out) return api_error(SyncApiError::Kind::TemporarilyUnavailable);
  // A body that is too long was stopped in on_chunk, so the size test here catches one that ended
  // early.
  if (total != reply.encrypted_size || hex_digest(hash.finish()) != reply.ciphertext_sha256) {
    return api_error(SyncApiError::Kind::InvalidResponse);
  }
  return {};
}

Expected<void, AssetTransferError> transfer_container(const AssetDownloadContext& context,
                                                      const AssetDownloadResponse& reply,
                                                      const std::filesystem::path& destination) {
  if (!reply_is_consistent(reply)) return api_error(SyncApiError::Kind::InvalidResponse);
  if (auto valid = api::validate_asset_authorization(reply.authorization, "GET", *context.clock); !valid) {
    return AssetTransferError(valid.error());
  }
  auto http = api::object_storage_http();
  if (!http) return AssetTransferError(http.error());
  auto request = api::presigned_request(reply.authorization, net::HttpMethod::Get);
  if (!request) return AssetTransferError(request.error());
  auto fetched = fetch_container(*request, **http, destination, reply, context.client.shutdown());
  // The stream belongs to fetch_container and is closed by now. The returns above come before the
  // file is opened and have nothing to remove.
  if (!fetched) remove_ignoring_failure(destination);
  return fetched;
}

}  // namespace

Expected<std::string, AssetTransferError> download_recording_asset(const AssetDownloadContext& context) {
  auto recording = load_recording(context);
  if (!recording) return recording.error();
  // Rows arrive through sync as well: a stored file outside the recordings folder is never handed out; the
  // audio is fetched into the folder instead.
  if (names_existing_file(recording->file_path) &&
      files::inside_folder(recording->file_path, context.recordings_folder)) {
    return recording->file_path;
  }
  if (!recording->remote_asset_id || !recording->manifest_json) return transfer_error(Kind::Integrity);
  const std::string& asset_id = *recording->remote_asset_id;
  auto manifest = json::from_text<AudioAssetManifest>(*recording->manifest_json);
  if (!manifest || !manifest->validate() || manifest->asset_id != asset_id) return transfer_error(Kind::Integrity);

  auto reply = context.client.send_request<AssetDownloadResponse>(
      net::HttpMethod::Get,
      context.client.url("/assets/" + net::percent_encode_path_segment(asset_id) +
                         "/download?deviceId=" + net::percent_encode_path_segment(context.device_id)),
      std::nullopt);
  if (!reply) return AssetTransferError(reply.error());
  // From here on reply and manifest agree on size and digest, so the byte checks made against the
  // reply hold for the manifest too.
  if (!reply_matches_manifest(*reply, *manifest, asset_id)) return transfer_error(Kind::Integrity);

  const std::filesystem::path folder = asset_container_folder(context.recordings_folder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return transfer_error(Kind::Io);
  // The "download-" prefix keeps this file apart from the upload's "<asset id>.oxa" and "<asset
  // id>.oxa.part" in the same folder.
  const std::filesystem::path container = folder / ("download-" + asset_id + ".oxa.part");
  if (auto transferred = transfer_container(context, *reply, container); !transferred) return transferred.error();

  const std::string name = "synced-" + asset_id + "." + manifest->original_file_extension.value_or("audio");
  const std::filesystem::path final_path = context.recordings_folder / name;
  const std::filesystem::path temporary = context.recordings_folder / (name + ".part");
  auto decrypted = decrypt_recording_container(temporary, container, *manifest, final_path,
                                               context.root_key->duplicate());
  // The container is removed before the outcome is examined, as it is not needed again whether the
  // decryption succeeded or failed.
  remove_ignoring_failure(container);
  if (!decrypted) {
    remove_ignoring_failure(temporary);
    return transfer_error(decrypted.error().kind() == SyncEngineError::Kind::AudioIo ? Kind::Io : Kind::Integrity);
  }

  const std::string path_text = text::utf8::replace_invalid(final_path.string());
  auto updated = run_asset_statement(
      *context.db, "UPDATE recordings SET file_path = ?, sync_asset_state = 'local_and_remote' WHERE id = ?",
      {path_text, context.recording_id});
  if (!updated) return updated.error();
  // Zero changed rows means the recording vanished while the transfer ran, so no path is returned
  // for it.
  if (*updated == 0) return transfer_error(Kind::Database);
  return path_text;
}

}  // namespace orlix::sync::assets
