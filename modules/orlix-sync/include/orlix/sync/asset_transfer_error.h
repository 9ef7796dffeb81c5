// The error of every encrypted audio transfer step (upload, download, local purge): a failed request to the
// sync service or the object storage, carrying the service client's error, or one of three local failures.
// code() is the stable audio code that the sync summary reports and the transfer bookkeeping stores.
//   return AssetTransferError(AssetTransferError::Kind::Database);          // code() "audio_database"
//   return AssetTransferError(SyncApiError(SyncApiError::Kind::Conflict));  // Api, code() "audio_conflict"
// The underlying failure (database, file system, parse error) is dropped: only the kind survives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/sync_api_error.h"

namespace orlix::sync {

class AssetTransferError {
 public:
  enum class Kind {
    Api,        // a request failed; code by the service error's kind
    Database,   // "audio_database": a database statement failed
    Io,         // "audio_io": a file operation failed, or a blocking task did not finish
    Integrity,  // "audio_integrity": a manifest, an asset id or a reply failed a consistency check
  };

  // Any kind but Api, which is made from the service error.
  explicit AssetTransferError(Kind kind) : kind_(kind) {}
  explicit AssetTransferError(SyncApiError api) : kind_(Kind::Api), api_(std::move(api)) {}

  Kind kind() const { return kind_; }
  // The service error of Api; null for the local kinds.
  const SyncApiError* api() const { return api_ ? &*api_ : nullptr; }
  // A request given up because the application ends (SyncApiError::given_up): no failed transfer.
  bool given_up() const { return api_ && api_->given_up(); }

  // "audio_database", "audio_io", "audio_integrity", or for Api `audio_error_code` of the service error's kind
  // (a network failure is "offline" whatever its network kind).
  std::string_view code() const;
  // "encrypted audio database error", ...; for Api the service error's text.
  std::string to_string() const;

  friend bool operator==(const AssetTransferError&, const AssetTransferError&) = default;

 private:
  Kind kind_;
  std::optional<SyncApiError> api_;
};

}  // namespace orlix::sync
