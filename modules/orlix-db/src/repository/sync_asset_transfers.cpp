/*
 * Handles the asset side of sync for one account: the container paths of transfers, the remote
 * asset fields on recordings, and a list of replaced assets. keep_replaced_assets copies remote
 * asset ids out of the recordings and detach_remote_assets clears them, so the copy has to run
 * first if the ids are to be kept. Replaced assets can then be listed and forgotten one at a time.
 */
#include "orlix/db/repository/sync_asset_transfers.h"

#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {

Result<std::vector<std::string>> SyncAssetTransferRepository::container_paths(Connection& conn,
                                                                              std::string_view account_scope) const {
  auto rows = detail::query_all(conn, "SELECT container_path FROM sync_asset_transfers WHERE account_scope = ?",
                                {std::string(account_scope)});
  if (!rows) return std::move(rows).error();
  std::vector<std::string> paths;
  paths.reserve(rows->size());
  for (const Row& row : *rows) {
    const SqlValue* path = row.find("container_path");
    // One path that is missing or not text fails the call, so the caller does not work from an
    // incomplete list.
    if (!path || path->storage_class() != StorageClass::Text) {
      return error::Error::database_message("sync_asset_transfers.container_path is not text");
    }
    paths.push_back(path->as_text());
  }
  return paths;
}

Result<std::int64_t> SyncAssetTransferRepository::delete_account_transfers(Connection& conn,
                                                                           std::string_view account_scope) const {
  return detail::execute(conn, "DELETE FROM sync_asset_transfers WHERE account_scope = ?",
                         {std::string(account_scope)});
}

Result<std::int64_t> SyncAssetTransferRepository::detach_remote_assets(Connection& conn,
                                                                       std::string_view owner_key) const {
  // A path of two spaces trims to length 0 and gives 'unavailable', while a path with other
  // characters gives 'local_only'. A NULL path makes the comparison NULL and so also falls to the
  // ELSE branch. Deleted recordings are included, since only the owner is tested.
  return detail::execute(conn,
                         "UPDATE recordings SET remote_asset_id = NULL, remote_asset_manifest_json = NULL, "
                         "sync_asset_state = CASE WHEN LENGTH(TRIM(file_path)) > 0 THEN 'local_only' "
                         "ELSE 'unavailable' END WHERE owner_key = ?",
                         {std::string(owner_key)});
}

Result<std::int64_t> SyncAssetTransferRepository::keep_replaced_assets(Connection& conn, std::string_view owner_key,
                                                                       time::Timestamp at) const {
  // The owner key is stored as the account scope, so replaced_assets must be asked with that same
  // value. OR IGNORE skips rows that break a uniqueness rule of the table, and skipped rows are
  // not in the returned count. The time is bound first because its placeholder stands in the
  // select list, ahead of the WHERE.
  return detail::execute(conn,
                         "INSERT OR IGNORE INTO sync_replaced_assets (account_scope, asset_id, recording_id, created_at) "
                         "SELECT owner_key, remote_asset_id, id, ? FROM recordings "
                         "WHERE owner_key = ? AND remote_asset_id IS NOT NULL ORDER BY id",
                         {format_stored_date_time(at), std::string(owner_key)});
}

Result<std::vector<ReplacedAsset>> SyncAssetTransferRepository::replaced_assets(Connection& conn,
                                                                               std::string_view account_scope) const {
  auto rows = detail::query_all(conn,
                                "SELECT asset_id, recording_id FROM sync_replaced_assets WHERE account_scope = ? "
                                "ORDER BY id",
                                {std::string(account_scope)});
  if (!rows) return std::move(rows).error();
  std::vector<ReplacedAsset> assets;
  assets.reserve(rows->size());
  for (const Row& row : *rows) {
    const SqlValue* asset = row.find("asset_id");
    const SqlValue* recording = row.find("recording_id");
    // Both columns are checked before use; one bad row fails the whole list.
    if (!asset || asset->storage_class() != StorageClass::Text || !recording ||
        recording->storage_class() != StorageClass::Integer) {
      return error::Error::database_message("sync_replaced_assets row does not read");
    }
    assets.push_back({asset->as_text(), recording->as_integer()});
  }
  return assets;
}

Result<std::int64_t> SyncAssetTransferRepository::forget_replaced_asset(Connection& conn,
                                                                        std::string_view account_scope,
                                                                        std::string_view asset_id) const {
  // Forgetting an asset that is not listed deletes nothing and returns 0.
  return detail::execute(conn, "DELETE FROM sync_replaced_assets WHERE account_scope = ? AND asset_id = ?",
                         {std::string(account_scope), std::string(asset_id)});
}

}  // namespace orlix::db
