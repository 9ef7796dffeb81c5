// A recording as it travels inside a synced note's document (the note's "recordings" list), with the state of
// its audio and, once the audio is uploaded, the manifest of its encrypted container. Reading checks JSON types
// only and sets no bounds on durations, sizes, rates or channel counts; the document decoder checks the sync ids,
// the references to the note's transcriptions and the manifest afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/sync/asset.h"

namespace orlix::sync {

// Where a recording's audio is, locally and in the cloud.
enum class RecordingAssetState {
  LocalOnly,
  UploadQueued,
  Uploading,
  RemoteEncrypted,
  Downloading,
  LocalAndRemote,
  OnOtherDevice,
  PrunedLocal,
  Deleted,
  FailedRetryable,
  Unavailable,
};

struct RecordingDocument {
  std::string sync_id;
  std::string transcription_sync_id;
  std::int64_t duration_ms = 0;
  std::int32_t sample_rate = 0;
  std::int32_t channels = 0;
  std::int64_t file_size_bytes = 0;
  RecordingAssetState asset_state = RecordingAssetState::LocalOnly;  // required: a document always states it
  std::optional<std::string> remote_asset_id;
  std::optional<AudioAssetManifest> asset_manifest;  // null reads as none
  time::Timestamp created_at;
  time::Timestamp updated_at;
  std::optional<time::Timestamp> deleted_at;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Enum<sync::RecordingAssetState> {
  static constexpr std::string_view names[] = {
      "local_only",       "upload_queued",   "uploading",    "remote_encrypted", "downloading", "local_and_remote",
      "on_other_device",  "pruned_local",    "deleted",      "failed_retryable", "unavailable",
  };
};

template <>
struct Record<sync::RecordingDocument> {
  using T = sync::RecordingDocument;
  static constexpr std::string_view name = "RecordingDocument";
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      required("transcriptionSyncId", &T::transcription_sync_id),
      required("durationMs", &T::duration_ms),
      required("sampleRate", &T::sample_rate),
      required("channels", &T::channels),
      required("fileSizeBytes", &T::file_size_bytes),
      required("assetState", &T::asset_state),
      optional("remoteAssetId", &T::remote_asset_id),
      optional("assetManifest", &T::asset_manifest),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      optional("deletedAt", &T::deleted_at),
  };
};

}  // namespace orlix::json
