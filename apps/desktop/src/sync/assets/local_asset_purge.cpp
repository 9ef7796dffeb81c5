/*
 * Reads the container paths, removes those files, then deletes the transfer rows and detaches the
 * remote assets.
 */
#include "sync/assets/local_asset_purge.h"

#include <filesystem>
#include <system_error>

#include "orlix/db/repository/sync_asset_transfers.h"

namespace orlix::sync::assets {

Expected<void, AssetTransferError> purge_local_asset_transfers(db::Connection& conn, std::string_view account_scope) {
  const AssetTransferError database(AssetTransferError::Kind::Database);
  const db::SyncAssetTransferRepository transfers;
  // The paths must be read before the rows are deleted, since they come from those rows.
  auto paths = transfers.container_paths(conn, account_scope);
  if (!paths) return database;
  for (const std::string& path : *paths) {
    // The error_code overload keeps a failed removal from throwing and ending the loop.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  if (!transfers.delete_account_transfers(conn, account_scope)) return database;
  if (!transfers.detach_remote_assets(conn, account_scope)) return database;
  return {};
}

}  // namespace orlix::sync::assets
