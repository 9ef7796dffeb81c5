/*
 * Switches audio sync on or off and moves or removes the audio of single recordings, keeping each
 * recording's row in step with where its audio still exists. Three of the four operations begin
 * with open_audio_operation, whose result carries the context and the root key and has to stay
 * alive while they are used. Freeing the local copy works from the signed-in account and the
 * operation mutex instead, with no request to the service. In both deletions the audio goes first
 * and the row is changed afterwards, so a refused deletion leaves the row describing what is still
 * there.
 */
#include "sync/engine/recording_audio.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "capture/recording_file_removal.h"
#include "orlix/core/white_space.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/stored_date_time.h"
#include "sync/api/asset_endpoints.h"
#include "sync/assets/asset_download.h"
#include "sync/engine/audio_operation.h"
#include "sync/engine/fitness_update_event.h"
#include "sync/engine/sync_context.h"
#include "sync/engine/sync_run.h"

namespace orlix::sync::engine {
namespace {

SyncEngineError audio_error(AssetTransferError::Kind kind) { return SyncEngineError(AssetTransferError(kind)); }

struct LocalRecording {
  std::string file_path;
  std::optional<std::string> remote_asset_id;
};

// Finds the recording only while it belongs to `owner_key` and is not deleted. A missing row and a
// failed query give the same Database error, so callers cannot tell them apart.
EngineResult<LocalRecording> load_local_recording(db::ConnectionPool& db, std::string_view owner_key,
                                                  std::int64_t recording_id) {
  auto conn = db.acquire();
  if (!conn) return audio_error(AssetTransferError::Kind::Database);
  auto row = db::query_first_row(**conn,
                                 "SELECT file_path, remote_asset_id FROM recordings WHERE id = ? AND owner_key = ? "
                                 "AND deleted_at IS NULL",
                                 {db::SqlValue(recording_id), db::SqlValue(std::string(owner_key))});
  if (!row || !*row) return audio_error(AssetTransferError::Kind::Database);
  // A column that is NULL or not text is not an error: the path becomes empty (no local file) and
  // the remote id becomes none (no cloud copy).
  const db::SqlValue* path = (**row).find("file_path");
  const db::SqlValue* remote = (**row).find("remote_asset_id");
  return LocalRecording{
      path != nullptr && path->storage_class() == db::StorageClass::Text ? path->as_text() : "",
      remote != nullptr && remote->storage_class() == db::StorageClass::Text ? std::optional(remote->as_text())
                                                                              : std::nullopt};
}

// The recording no longer has a remote copy: 'local_only' when its file is still here, else 'unavailable'.
EngineResult<void> detach_remote_asset(const SyncContext& context, std::int64_t recording_id,
                                       const std::string& file_path) {
  std::error_code ec;
  // The error_code overload keeps a file system error from throwing; a path that cannot be
  // examined counts as not here. A blank path is ruled out before the disk is asked.
  const bool here = !text::trim_white_space(file_path).empty() && std::filesystem::is_regular_file(file_path, ec);
  auto conn = context.db->acquire();
  if (!conn) return audio_error(AssetTransferError::Kind::Database);
  // The row is matched by id alone, so the caller must first have loaded it under its owner, as
  // delete_cloud_recording_audio does. State and remote columns change in one statement, so no
  // reader sees a detached state beside an old asset id.
  auto updated = db::execute_bound(**conn,
                                   "UPDATE recordings SET sync_asset_state = ?, remote_asset_id = NULL, "
                                   "remote_asset_manifest_json = NULL, updated_at = ? WHERE id = ?",
                                   {db::SqlValue(here ? "local_only" : "unavailable"),
                                    db::SqlValue(db::format_stored_date_time(context.clock->now())),
                                    db::SqlValue(recording_id)});
  if (!updated) return audio_error(AssetTransferError::Kind::Database);
  return {};
}

}  // namespace

EngineResult<std::optional<AssetStorageStatusResponse>> set_audio_enabled(const app::AppState& state, bool enabled,
                                                                          std::uint64_t expected_generation) {
  auto operation = open_audio_operation(state, expected_generation, SyncSwitch::MustBeOn);
  if (!operation) return operation.error();
  const SyncContext& context = operation->context;
  if (!enabled) {
    // Switching off needs no answer from the service, so it also works when the service cannot be
    // reached.
    if (auto written = write_state(*context.db, context.account_scope, state_key::kAudioEnabled, "false"); !written) {
      return written.error();
    }
    // An empty optional is a success here: it means switched off, with no storage status to show.
    return std::optional<AssetStorageStatusResponse>();
  }
  auto status = api::fetch_asset_storage_status(context.client, context.device_id);
  if (!status) return SyncEngineError(status.error());
  // A reply that arrived but reports storage as unavailable is turned into an error before the
  // setting is written, so "true" is stored only after a usable status.
  if (!status->available) return SyncEngineError(SyncApiError(SyncApiError::Kind::TemporarilyUnavailable));
  if (auto written = write_state(*context.db, context.account_scope, state_key::kAudioEnabled, "true"); !written) {
    return written.error();
  }
  return std::optional<AssetStorageStatusResponse>(std::move(*status));
}

EngineResult<std::string> download_recording_audio(const app::AppState& state, std::int64_t recording_id,
                                                   std::uint64_t expected_generation) {
  auto operation = open_audio_operation(state, expected_generation, SyncSwitch::MustBeOn);
  if (!operation) return operation.error();
  const SyncContext& context = operation->context;
  // `root_key` points into `operation`, which therefore has to live until the download returns.
  auto path = assets::download_recording_asset({.db = context.db,
                                                .client = context.client,
                                                .account_scope = context.account_scope,
                                                .recording_id = recording_id,
                                                .recordings_folder = context.data_folder,
                                                .device_id = context.device_id,
                                                .root_key = &operation->root_key,
                                                .clock = context.clock});
  if (!path) return SyncEngineError(path.error());
  return std::move(*path);
}

EngineResult<void> delete_local_recording_audio(const app::AppState& state, std::int64_t recording_id,
                                                std::uint64_t expected_generation) {
  auto account = current_sync_account(state);
  if (!account) return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  if (account->session_generation != expected_generation) return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  // Waiting for the mutex can take as long as the sync operation that holds it, and the user may
  // sign out or switch accounts meanwhile. The account is therefore read again under the lock, and
  // both generation and owner must still match before anything is removed.
  std::lock_guard operation(account->runtime->operation_mutex());
  const auto now = current_sync_account(state);
  if (!now || now->session_generation != account->session_generation || now->owner_key != account->owner_key) {
    return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  }
  auto recording = load_local_recording(*account->db, account->owner_key, recording_id);
  if (!recording) return recording.error();
  // A row whose path is already blank skips the removal and only has its state written again, so
  // repeating the call does no harm.
  if (!text::trim_white_space(recording->file_path).empty()) {
    // Rows arrive through sync as well: only a file of the recordings folder is ever removed.
    const auto removal = capture::remove_recording_file(recording->file_path, state.recordings_dir());
    if (removal.outcome == capture::RecordingRemoval::Outcome::Outside ||
        removal.outcome == capture::RecordingRemoval::Outcome::Failed) {
      return audio_error(AssetTransferError::Kind::Io);
    }
  }
  auto conn = account->db->acquire();
  if (!conn) return audio_error(AssetTransferError::Kind::Database);
  // The file is removed before this write. If the write fails, the row still names the old path,
  // and a second call gets past the removal, since a missing file counts as removed, and finishes
  // here. A recording with a remote asset id becomes "pruned_local"; one without has no copy left
  // and becomes "unavailable".
  auto updated = db::execute_bound(**conn, "UPDATE recordings SET file_path = '', sync_asset_state = ? WHERE id = ?",
                                   {db::SqlValue(recording->remote_asset_id ? "pruned_local" : "unavailable"),
                                    db::SqlValue(recording_id)});
  if (!updated) return audio_error(AssetTransferError::Kind::Database);
  return {};
}

}  // namespace orlix::sync::engine

namespace orlix::sync::engine {

EngineResult<SyncSummary> delete_cloud_recording_audio(app::AppHandle& app, std::int64_t recording_id,
                                                       std::uint64_t expected_generation) {
  const app::AppState& state = *app.state;
  std::string owner_key;
  {
    // This block limits the life of `operation`: the sync run below takes the same mutex and lock
    // file, so they must be free by then.
    auto operation = open_audio_operation(state, expected_generation, SyncSwitch::MayBeOff);
    if (!operation) return operation.error();
    const SyncContext& context = operation->context;
    auto recording = load_local_recording(*context.db, context.account_scope, recording_id);
    if (!recording) return recording.error();
    if (recording->remote_asset_id) {
      // The asset id is cleared from the row only after the service has confirmed the deletion; a
      // failed request returns here with the id kept, so the deletion can be tried again.
      auto deleted = api::delete_stored_asset(context.client, *recording->remote_asset_id, context.device_id);
      if (!deleted) return SyncEngineError(deleted.error());
      if (auto detached = detach_remote_asset(context, recording_id, recording->file_path); !detached) {
        return detached.error();
      }
    }
    // Copied out because `context` is part of `operation` and is gone after the closing brace.
    owner_key = context.account_scope;
  }
  // The opening's key, mutex and lock file are released here: the run takes its own.
  auto summary = run_locked_sync(state, owner_key, expected_generation, /*audio=*/false);
  // A failed run announces nothing, and its error is returned although the cloud copy is already
  // deleted.
  if (summary) announce_fitness_change(app.platform.events, *summary);
  return summary;
}

}  // namespace orlix::sync::engine
