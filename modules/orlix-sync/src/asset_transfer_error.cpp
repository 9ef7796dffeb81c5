/*
 * Turns a transfer error into a short code and a message. An API failure takes both from the error
 * it carries, while the other kinds yield fixed texts.
 */
#include "orlix/sync/asset_transfer_error.h"

#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync {

std::string_view AssetTransferError::code() const {
  switch (kind_) {
    // With no API error attached, this falls back to an invalid response, in step with to_string.
    case Kind::Api: return audio_error_code(api_ ? api_->kind() : SyncApiError::Kind::InvalidResponse);
    case Kind::Database: return "audio_database";
    case Kind::Io: return "audio_io";
    case Kind::Integrity: return "audio_integrity";
  }
  return "unknown";
}

std::string AssetTransferError::to_string() const {
  switch (kind_) {
    case Kind::Api: return api_ ? api_->to_string() : "invalid sync response";
    case Kind::Database: return "encrypted audio database error";
    case Kind::Io: return "encrypted audio filesystem error";
    case Kind::Integrity: return "encrypted audio verification failed";
  }
  return "unknown";
}

}  // namespace orlix::sync
