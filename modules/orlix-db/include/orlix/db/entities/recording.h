// The `recordings` table: one audio file on disk and where its encrypted copy stands in sync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::recording {

struct Model {
  std::int64_t id = 0;
  std::string file_path;  // the WAV file; empty once the audio was pruned
  std::int64_t duration_ms = 0;
  std::int32_t sample_rate = 0;
  std::int32_t channels = 0;
  std::int64_t file_size_bytes = 0;
  std::optional<std::string> owner_key;
  time::Timestamp created_at;
  time::Timestamp updated_at;
  std::optional<time::Timestamp> deleted_at;
  std::optional<time::Timestamp> synced_at;
  // Plain text rather than an enumeration: the asset states belong to the sync side, which may add some.
  std::string sync_asset_state;
  std::optional<std::string> remote_asset_id;
  std::optional<std::string> remote_asset_manifest_json;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "recordings",
    key("id", &Model::id),
    field("file_path", &Model::file_path),
    field("duration_ms", &Model::duration_ms),
    field("sample_rate", &Model::sample_rate),
    field("channels", &Model::channels),
    field("file_size_bytes", &Model::file_size_bytes),
    field("owner_key", &Model::owner_key),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
    field("deleted_at", &Model::deleted_at),
    field("synced_at", &Model::synced_at),
    field("sync_asset_state", &Model::sync_asset_state),
    field("remote_asset_id", &Model::remote_asset_id),
    field("remote_asset_manifest_json", &Model::remote_asset_manifest_json),
};

}  // namespace orlix::db::recording
