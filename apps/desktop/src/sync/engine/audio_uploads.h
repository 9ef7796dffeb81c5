// The audio step of a sync cycle: the recordings' audio is uploaded only in runs the user started, while audio
// sync is switched on for the account and no key rotation of this device is under way (its containers would be
// sealed under a key about to be replaced).
//   auto audio = engine::upload_recordings_audio(context, status, root_key, epoch, audio_flag);
//   if (!audio) return audio.error();   // only the read of "audio_enabled" can fail the cycle
//   summary.audio_uploaded = audio->uploaded;  ...
// Blocks on files, the database and the network: call it from the blocking pool.
#pragma once

#include <cstdint>

#include "orlix/sync/realm_records.h"
#include "orlix/sync/root_key.h"
#include "sync/assets/asset_upload.h"
#include "sync/engine/sync_context.h"
#include "sync/engine/sync_state.h"

namespace orlix::sync::engine {

// The batch's outcome, or nothing uploaded and nothing failed when the step does not run. Database when
// "audio_enabled" cannot be read.
EngineResult<assets::UploadBatchOutcome> upload_recordings_audio(const SyncContext& context,
                                                                 const SyncStatusResponse& status,
                                                                 const RootKey& root_key, std::uint32_t key_epoch,
                                                                 bool audio);

}  // namespace orlix::sync::engine
