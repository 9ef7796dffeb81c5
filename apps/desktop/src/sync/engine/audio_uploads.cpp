/*
 * Decides whether a sync cycle uploads audio and, if so, hands the context's parts to the batch
 * upload.
 */
#include "sync/engine/audio_uploads.h"

namespace orlix::sync::engine {

EngineResult<assets::UploadBatchOutcome> upload_recordings_audio(const SyncContext& context,
                                                                 const SyncStatusResponse& status,
                                                                 const RootKey& root_key, std::uint32_t key_epoch,
                                                                 bool audio) {
  // The two in-memory conditions come first, so a run without audio never reads the database and
  // cannot fail on it.
  if (!audio || status.rotation_owned_by_device) return assets::UploadBatchOutcome{};
  auto enabled = state_flag(*context.db, context.account_scope, state_key::kAudioEnabled);
  // A failed read is returned as an error instead of being taken for off, which would look like an
  // empty batch.
  if (!enabled) return enabled.error();
  if (!*enabled) return assets::UploadBatchOutcome{};
  // root_key goes in as a pointer to the caller's key, which must stay alive throughout the
  // upload.
  return assets::upload_pending_assets({.db = context.db,
                                        .account_scope = context.account_scope,
                                        .recordings_folder = context.data_folder,
                                        .client = context.client,
                                        .device_id = context.device_id,
                                        .root_key = &root_key,
                                        .key_epoch = key_epoch,
                                        .clock = context.clock});
}

}  // namespace orlix::sync::engine
