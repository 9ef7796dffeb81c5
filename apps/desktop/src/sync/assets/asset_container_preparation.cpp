/*
 * Turns an upload candidate into a container on disk plus its manifest, either by taking over the
 * one named by the stored transfer row or by encrypting the recording afresh. The reuse lookup
 * comes first and ends the work when it succeeds. A new container is finished and its manifest
 * validated before the transfer row and then the recording's state are written, so the row does
 * not name a container still being built. That row is what a later attempt reads to find the
 * container again.
 */
#include "sync/assets/asset_container_preparation.h"

#include <system_error>

#include "orlix/core/ascii_case.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/json/convert.h"
#include "orlix/sync/asset_container_jobs.h"
#include "sync/assets/asset_failures.h"
#include "sync/assets/asset_statements.h"

namespace orlix::sync::assets {
namespace {

constexpr std::size_t kExtensionMaxBytes = 12;

// The container jobs report the engine's audio kinds; only Io and Integrity can come from them.
AssetTransferError from_job_error(const SyncEngineError& e) {
  return transfer_error(e.kind() == SyncEngineError::Kind::AudioIo ? AssetTransferError::Kind::Io
                                                                   : AssetTransferError::Kind::Integrity);
}

// These checks need no hashing: a wrong size, another asset id or another key epoch rules the
// container out before container_matches_digest has to go through its bytes.
bool stored_container_is_usable(const AssetUploadContext& context, const UploadCandidate& candidate,
                                const std::filesystem::path& path, const AudioAssetManifest& manifest) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  // On failure file_size returns the largest value of its type, so ec is tested before the size is
  // compared.
  if (ec || size != manifest.encrypted_size) return false;
  return manifest.validate() && manifest.asset_id == candidate.asset_id && manifest.key_epoch == context.key_epoch;
}

}  // namespace

// "Take 1.FLAC" gives "flac" and "mix.tar.gz" gives "gz". ".mp3" gives none, because
// std::filesystem treats a name that only starts with a dot as having no extension.
std::optional<std::string> manifest_file_extension(const std::filesystem::path& file_path) {
  const std::string extension = file_path.extension().string();
  if (extension.size() < 2) return std::nullopt;  // none, or a lone dot
  std::string text = text::to_ascii_lowercase(std::string_view(extension).substr(1));
  // The limit counts the text without its dot, so an extension of 12 characters passes and one of
  // 13 is dropped whole, not shortened.
  if (!text::utf8::is_valid(text) || text.size() > kExtensionMaxBytes) return std::nullopt;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  return text;
}

Expected<std::optional<PreparedContainer>, AssetTransferError> find_reusable_container(
    const AssetUploadContext& context, const UploadCandidate& candidate) {
  auto rows = query_asset_rows(*context.db,
                               "SELECT container_path, manifest_json FROM sync_asset_transfers WHERE account_scope = ? "
                               "AND asset_id = ? AND direction = 'upload'",
                               {context.account_scope, candidate.asset_id});
  if (!rows) return rows.error();
  // No earlier upload is a success with an empty optional, which sends prepare_asset_container on
  // to build one; an error would end the upload attempt instead.
  if (rows->empty()) return std::optional<PreparedContainer>();
  const db::SqlValue* path_value = rows->front().find("container_path");
  const db::SqlValue* manifest_value = rows->front().find("manifest_json");
  if (path_value == nullptr || manifest_value == nullptr || path_value->storage_class() != db::StorageClass::Text ||
      manifest_value->storage_class() != db::StorageClass::Text) {
    return transfer_error(AssetTransferError::Kind::Database);
  }
  auto manifest = json::from_text<AudioAssetManifest>(manifest_value->as_text());
  // This return and the digest failure below leave the file alone; it is removed only once it has
  // been judged unfit.
  if (!manifest) return transfer_error(AssetTransferError::Kind::Integrity);

  const std::filesystem::path path = path_value->as_text();
  if (stored_container_is_usable(context, candidate, path, *manifest)) {
    auto matches = container_matches_digest(path, manifest->ciphertext_sha256);
    if (!matches) return transfer_error(AssetTransferError::Kind::Io);
    if (*matches) return std::optional<PreparedContainer>(PreparedContainer{path, std::move(*manifest)});
  }
  // The row still names the removed path here. The upsert in prepare_asset_container replaces it
  // when a new container has been built.
  remove_ignoring_failure(path);
  return std::optional<PreparedContainer>();
}

Expected<PreparedContainer, AssetTransferError> prepare_asset_container(const AssetUploadContext& context,
                                                                        const UploadCandidate& candidate) {
  auto reusable = find_reusable_container(context, candidate);
  if (!reusable) return reusable.error();
  // The first star opens the Expected, the second the optional inside it.
  if (*reusable) return std::move(**reusable);

  // Rows arrive through sync as well: a stored path outside the recordings folder is never read.
  if (!files::inside_folder(candidate.file_path, context.recordings_folder)) {
    return transfer_error(AssetTransferError::Kind::Integrity);
  }
  std::error_code ec;
  const std::uint64_t plaintext_size = std::filesystem::file_size(candidate.file_path, ec);
  if (ec) return transfer_error(AssetTransferError::Kind::Io);
  // Parsed before the id becomes part of two file names, so text that is not a UUID ends here and
  // never shapes a path.
  const auto asset_bytes = uuid::parse_uuid_bytes(candidate.asset_id);
  if (!asset_bytes) return transfer_error(AssetTransferError::Kind::Integrity);
  const std::filesystem::path folder = asset_container_folder(context.recordings_folder);
  std::filesystem::create_directories(folder, ec);
  if (ec) return transfer_error(AssetTransferError::Kind::Io);
  // Both names depend on the asset id alone, so a repeated attempt targets the same two files
  // instead of adding new ones.
  const std::filesystem::path container = folder / (candidate.asset_id + ".oxa");
  const std::filesystem::path temporary = folder / (candidate.asset_id + ".oxa.part");

  // The encryption is given a duplicate of the root key, so the context's own key stays in place
  // for other calls.
  auto manifest = encrypt_recording_container(temporary, candidate.file_path, container, context.root_key->duplicate(),
                                              *asset_bytes, plaintext_size, context.key_epoch);
  if (!manifest) return from_job_error(manifest.error());
  // Set before the validation and the JSON below, so that the check covers it and the stored
  // manifest carries it; the download names the restored file with it.
  manifest->original_file_extension = manifest_file_extension(candidate.file_path);
  if (!manifest->validate()) return transfer_error(AssetTransferError::Kind::Integrity);

  const std::string now = db::format_stored_date_time(context.clock->now());
  // On a conflict, created_at and attempts are not in the update list and keep their old values,
  // while last_error is cleared. The same "now" fills both time columns of a new row.
  auto recorded = run_asset_statement(
      *context.db,
      "INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
      "manifest_json, status, attempts, created_at, updated_at) VALUES (?, ?, ?, 'upload', ?, ?, 'uploading', 0, ?, "
      "?) ON CONFLICT(account_scope, asset_id, direction) DO UPDATE SET recording_id = excluded.recording_id, "
      "container_path = excluded.container_path, manifest_json = excluded.manifest_json, status = 'uploading', "
      "last_error = NULL, updated_at = excluded.updated_at",
      {context.account_scope, candidate.asset_id, candidate.recording_id, text::utf8::replace_invalid(container.string()),
       json::to_text(*manifest), now, now});
  if (!recorded) return recorded.error();
  // The owner_key condition keeps the update to a recording of this account.
  auto marked = run_asset_statement(*context.db,
                                    "UPDATE recordings SET sync_asset_state = 'uploading' WHERE id = ? AND owner_key = ?",
                                    {candidate.recording_id, context.account_scope});
  if (!marked) return marked.error();
  return PreparedContainer{container, std::move(*manifest)};
}

}  // namespace orlix::sync::assets
