// The local bookkeeping of encrypted audio transfers: the `sync_asset_transfers` rows of one account, the
// recordings' links to remote assets, and the assets replaced under a new key that wait to be deleted from the
// service (`sync_replaced_assets`). Used to forget every transfer of an account when its sync state is reset.
//   SyncAssetTransferRepository transfers;
//   auto paths = transfers.container_paths(conn, scope);   // then remove the files
//   transfers.delete_account_transfers(conn, scope);  transfers.detach_remote_assets(conn, scope);
// Each call is one statement; none opens a transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db {

// One asset a recording no longer refers to, waiting for its deletion from the service.
struct ReplacedAsset {
  std::string asset_id;
  std::int64_t recording_id = 0;
};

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

  // Keeps the remote asset of every recording of `owner_key` that has one as replaced (once each, at `at`),
  // before the assets are detached; returns how many were new.
  Result<std::int64_t> keep_replaced_assets(Connection& conn, std::string_view owner_key, time::Timestamp at) const;
  // The account's replaced assets, oldest first. A row that does not read fails the read.
  Result<std::vector<ReplacedAsset>> replaced_assets(Connection& conn, std::string_view account_scope) const;
  // The replaced asset is done with (deleted from the service, or refused for good); returns how many went.
  Result<std::int64_t> forget_replaced_asset(Connection& conn, std::string_view account_scope,
                                             std::string_view asset_id) const;
};

}  // namespace orlix::db
