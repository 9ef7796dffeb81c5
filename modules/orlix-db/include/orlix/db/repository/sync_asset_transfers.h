// The local bookkeeping of encrypted audio transfers: the `sync_asset_transfers` rows of one account and the
// recordings' links to remote assets. Used to forget every transfer of an account when its sync state is reset.
//   SyncAssetTransferRepository transfers;
//   auto paths = transfers.container_paths(conn, scope);   // then remove the files
//   transfers.delete_account_transfers(conn, scope);  transfers.detach_remote_assets(conn, scope);
// Each call is one statement; none opens a transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db {

class SyncAssetTransferRepository {
 public:
  // The container paths of every transfer row of `account_scope`, in row order. A path that is not text fails
  // the read.
  Result<std::vector<std::string>> container_paths(Connection& conn, std::string_view account_scope) const;
  // Deletes the account's transfer rows of every direction; returns how many went.
  Result<std::int64_t> delete_account_transfers(Connection& conn, std::string_view account_scope) const;
  // Every recording of `owner_key`, deleted ones included, loses its remote asset id and manifest and becomes
  // 'local_only' when its file path is not blank, else 'unavailable'. `file_path` and `updated_at` stay.
  Result<std::int64_t> detach_remote_assets(Connection& conn, std::string_view owner_key) const;
};

}  // namespace orlix::db
