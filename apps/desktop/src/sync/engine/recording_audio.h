// The engine's operations on recordings' audio within encrypted sync: switching audio sync on or off, bringing a
// recording's audio back from the cloud, freeing its local copy, and deleting its cloud copy.
//   auto status = engine::set_audio_enabled(state, true, generation);   // the storage status when switched on
//   auto path = engine::download_recording_audio(state, recording_id, generation);
// Each runs as one sync operation of the account (its lock file and the operation mutex; freeing the local copy
// takes the mutex alone), so it never overlaps a sync run of the same account. All block: call them from the
// blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_state.h"

namespace orlix::app {
struct AppHandle;
class AppState;
}  // namespace orlix::app

namespace orlix::sync::engine {

// After the audio opening (sync switched on): off writes "audio_enabled" = "false" and returns none; on asks the
// service for the storage status (its failures as Remote), refuses with Remote TemporarilyUnavailable
// ("service_unavailable") when storage is not available, then writes "true" and returns the status. The
// setting is unchanged after any failure.
EngineResult<std::optional<AssetStorageStatusResponse>> set_audio_enabled(const app::AppState& state, bool enabled,
                                                                          std::uint64_t expected_generation);

// After the audio opening (sync switched on): the recording's audio file, downloaded and decrypted when it is
// not on this device; the download's failure as the matching audio error.
EngineResult<std::string> download_recording_audio(const app::AppState& state, std::int64_t recording_id,
                                                   std::uint64_t expected_generation);

// Removes the recording's audio file (only one inside the recordings folder; a missing file counts as removed)
// and leaves the row with an empty path, 'pruned_local' when a remote copy exists, else 'unavailable'. Works with
// sync switched off and offline. AccountChanged for another session; AudioDatabase when the recording is not the
// account's live one or the row cannot be written; AudioIo when the file cannot be removed or lies outside the
// recordings folder (the row then unchanged).
EngineResult<void> delete_local_recording_audio(const app::AppState& state, std::int64_t recording_id,
                                                std::uint64_t expected_generation);

// After the audio opening (sync may be off): deletes the recording's remote asset at the service and clears the
// row's remote columns ('local_only' with its file here, else 'unavailable'; updated_at now), then runs a
// guarded sync without audio and returns its summary (or its failure: the deletion stays done). A recording
// without a remote asset only runs the sync. AudioDatabase when the recording is not the account's live one;
// AudioIntegrity, with nothing sent, for a remote asset id that is not a UUID; the deletion's failures as audio
// errors (AudioRemote "audio_invalid_response" also for a reply of another protocol or asset, or not deleted),
// the row then unchanged. "workouts-updated" follows a run that changed workout data.
EngineResult<SyncSummary> delete_cloud_recording_audio(app::AppHandle& app, std::int64_t recording_id,
                                                       std::uint64_t expected_generation);

}  // namespace orlix::sync::engine
