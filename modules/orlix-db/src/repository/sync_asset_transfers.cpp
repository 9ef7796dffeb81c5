#include "orlix/db/repository/sync_asset_transfers.h"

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
  return detail::execute(conn,
                         "UPDATE recordings SET remote_asset_id = NULL, remote_asset_manifest_json = NULL, "
                         "sync_asset_state = CASE WHEN LENGTH(TRIM(file_path)) > 0 THEN 'local_only' "
                         "ELSE 'unavailable' END WHERE owner_key = ?",
                         {std::string(owner_key)});
}

}  // namespace orlix::db
