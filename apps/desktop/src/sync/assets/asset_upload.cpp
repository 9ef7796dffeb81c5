/*
 * Picks a batch of recordings that have no remote asset and takes each through a fixed sequence:
 * encrypted container, upload session, missing parts, completion, local bookkeeping. Two levels of
 * run_in_parallel drive this, one over recordings and one over the parts of each, with a mutex at
 * each level guarding only the shared result. Errors travel up as AssetTransferError to the batch
 * function, which turns them into counts and a state stored on the recording. The transfer row and
 * container are deleted here only after the recording has its remote asset id, which lets a later
 * run resume.
 */
#include "sync/assets/asset_upload.h"

#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include "orlix/core/uuid.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/db/upload_candidate_row.h"
#include "orlix/json/convert.h"
#include "orlix/net/url_encoding.h"
#include "orlix/sync/asset_requests.h"
#include "orlix/sync/asset_transfer.h"
#include "sync/assets/asset_container_preparation.h"
#include "sync/assets/asset_part_upload.h"
#include "sync/assets/asset_statements.h"
#include "sync/assets/parallel_jobs.h"

namespace orlix::sync::assets {
namespace {

// Parameters in order: the link's scope, the transfer's scope, the recording's owner, the note's
// owner, the limit. The inner joins admit only recordings that belong to a note and already have a
// sync link; DISTINCT folds a recording attached to two notes back into one row. The transfer is a
// LEFT JOIN because a recording never tried has no such row, and its asset_id then comes back
// null.
constexpr std::string_view kCandidateQuery =
    "SELECT DISTINCT r.id AS recording_id, r.file_path AS file_path, t.asset_id AS asset_id, "
    "r.sync_asset_state AS asset_state FROM recordings r "
    "JOIN note_recordings nr ON nr.recording_id = r.id JOIN notes n ON n.id = nr.note_id "
    "JOIN sync_entity_links l ON l.account_scope = ? AND l.kind = 'recording' AND l.local_id = r.id "
    "LEFT JOIN sync_asset_transfers t ON t.account_scope = ? AND t.recording_id = r.id AND t.direction = 'upload' "
    "WHERE r.owner_key = ? AND n.owner_key = ? AND r.deleted_at IS NULL AND r.remote_asset_id IS NULL "
    "AND LENGTH(TRIM(r.file_path)) > 0 ORDER BY r.created_at ASC LIMIT ?";

AssetTransferError integrity_error() { return AssetTransferError(AssetTransferError::Kind::Integrity); }

// Counts one failure although no recording was attempted, so the caller still sees that the batch
// went wrong.
UploadBatchOutcome batch_failure(std::string_view code) { return {0, 1, std::string(code)}; }

// Bookkeeping of a failure, which must not turn into a failure of its own.
void run_asset_statement_ignoring_failure(db::ConnectionPool& db, std::string_view sql,
                                          const std::vector<db::SqlValue>& values) {
  if (auto done = run_asset_statement(db, sql, values); !done) return;
}

// The id is encoded so that it stays a single path segment; the tail is appended as it stands
// because its slashes must survive.
std::string asset_url(const AssetUploadContext& context, std::string_view asset_id, std::string_view tail) {
  return context.client.url("/assets/" + net::percent_encode_path_segment(asset_id) + std::string(tail));
}

// A session reply that may be acted on: valid, of this asset and size, with parts small enough to hold.
bool session_fits(const AssetUploadSessionResponse& session, std::string_view asset_id, std::uint64_t encrypted_size) {
  // The size must match because part offsets are computed from the session but read from the local
  // container. The part limit bounds memory: two recordings with two parts each of 64 MiB make 256
  // MiB at most.
  return session.validate() && session.asset_id == asset_id && session.encrypted_size == encrypted_size &&
         session.part_size <= kUploadPartMaxBytes;
}

Expected<AssetUploadSessionResponse, AssetTransferError> open_upload_session(const AssetUploadContext& context,
                                                                             const UploadCandidate& candidate,
                                                                             const AudioAssetManifest& manifest) {
  auto session = context.client.send_request<AssetUploadSessionResponse>(
      net::HttpMethod::Post, context.client.url("/assets/uploads"),
      json::to_text(AssetUploadSessionRequest{1, context.device_id, candidate.asset_id, manifest.encrypted_size,
                                              manifest.ciphertext_sha256}));
  // The reply is checked once here, before the later steps derive part numbers and offsets from
  // it.
  if (!session) return AssetTransferError(session.error());
  if (!session_fits(*session, candidate.asset_id, manifest.encrypted_size)) return integrity_error();
  return std::move(*session);
}

// The parts the service does not hold yet, two at a time; the first failure stops the others.
Expected<void, AssetTransferError> upload_missing_parts(const AssetUploadContext& context,
                                                        const UploadCandidate& candidate,
                                                        const PreparedContainer& container,
                                                        const AssetUploadSessionResponse& session) {
  // Built before the threads start and const from then on, so the jobs share it without taking the
  // mutex.
  const auto completed = completed_parts_by_number(session.completed_parts);
  std::mutex mutex;
  std::optional<AssetTransferError> first_failure;
  run_in_parallel(static_cast<std::size_t>(session.part_count), kUploadPartConcurrency, OnFailure::StopTheRest,
                  [&](std::size_t index, std::stop_token stop) {
                    // An index whose offset would overflow is clamped to the largest value, which
                    // makes the rest below 0 instead of wrapping round to a wrong place in the
                    // file. With parts of 8 MiB and a container of 20 MiB, index 2 gives offset 16
                    // MiB and rest 4 MiB, so the last part is sent as 4 MiB.
                    const std::uint64_t offset = index > std::numeric_limits<std::uint64_t>::max() / session.part_size
                                                     ? std::numeric_limits<std::uint64_t>::max()
                                                     : index * session.part_size;
                    const std::uint64_t rest = session.encrypted_size > offset ? session.encrypted_size - offset : 0;
                    // Jobs count from 0 but parts are numbered from 1.
                    auto sent = upload_asset_part(context, candidate.asset_id, container.path,
                                                  static_cast<std::uint32_t>(index + 1), offset,
                                                  std::min(session.part_size, rest), completed, stop);
                    if (sent) return true;
                    std::lock_guard lock(mutex);
                    // Once one part fails, the other may fail too merely because it was asked to
                    // stop. Keeping the first error recorded stops that one from hiding the cause.
                    if (!first_failure) first_failure = sent.error();
                    return false;
                  });
  // Read without the lock: run_in_parallel has joined its threads by now.
  if (first_failure) return *first_failure;
  return {};
}

Expected<void, AssetTransferError> complete_upload(const AssetUploadContext& context, const UploadCandidate& candidate,
                                                   const AudioAssetManifest& manifest) {
  auto session = context.client.send_request<AssetUploadSessionResponse>(
      net::HttpMethod::Post, asset_url(context, candidate.asset_id, "/complete"),
      json::to_text(AssetUploadCompleteRequest{1, context.device_id}));
  if (!session) return AssetTransferError(session.error());
  // A successful reply is not enough by itself; the session must also say it is completed, for
  // this asset and this size, before the recording is marked as uploaded.
  if (!session->validate() || session->asset_id != candidate.asset_id ||
      session->encrypted_size != manifest.encrypted_size || !session->completed) {
    return integrity_error();
  }
  return {};
}

// The recording now has its remote asset; the transfer row and the container are no longer needed.
Expected<void, AssetTransferError> record_uploaded(const AssetUploadContext& context, const UploadCandidate& candidate,
                                                   const PreparedContainer& container) {
  // The recording is updated first because the transfer row holds the asset id. Were the row
  // deleted first and the update then failed, the next run would find no id and start over under a
  // new one. In this order a failed delete leaves only a stale row, and the candidate query no
  // longer picks the recording. The changed count is not examined: a recording deleted meanwhile
  // matches nothing and the cleanup still goes on.
  auto updated = run_asset_statement(
      *context.db,
      "UPDATE recordings SET remote_asset_id = ?, remote_asset_manifest_json = ?, sync_asset_state = "
      "'local_and_remote', updated_at = ? WHERE id = ? AND owner_key = ? AND deleted_at IS NULL",
      {candidate.asset_id, json::to_text(container.manifest), db::format_stored_date_time(context.clock->now()),
       candidate.recording_id, context.account_scope});
  if (!updated) return updated.error();
  auto deleted = run_asset_statement(
      *context.db, "DELETE FROM sync_asset_transfers WHERE account_scope = ? AND asset_id = ? AND direction = 'upload'",
      {context.account_scope, candidate.asset_id});
  if (!deleted) return deleted.error();
  std::error_code ignored;
  // With the error_code overload a container that cannot be removed does not turn a finished
  // upload into a failure.
  std::filesystem::remove(container.path, ignored);
  return {};
}

// The eligible recordings, oldest first, each with the asset id it keeps or a new one.
Expected<std::vector<UploadCandidate>, std::string_view> select_candidates(const AssetUploadContext& context) {
  auto rows = query_asset_rows(*context.db, kCandidateQuery,
                               {context.account_scope, context.account_scope, context.account_scope,
                                context.account_scope, kUploadBatchLimit});
  if (!rows) return std::string_view("audio_database");
  std::vector<UploadCandidate> candidates;
  for (const auto& row : *rows) {
    auto read = db::UploadCandidateRow::from_row(row);
    if (!read) return std::string_view("audio_database");
    // A null asset id becomes empty text, which the loop below takes as the sign to create one.
    candidates.push_back({read->recording_id, std::move(read->file_path), read->asset_id.value_or(""),
                          std::move(read->asset_state)});
  }
  // A stored id is reused so that the upload continues under the same asset. One stored id that is
  // not a UUID ends the whole batch, before any recording has been started.
  for (auto& candidate : candidates) {
    if (candidate.asset_id.empty()) {
      candidate.asset_id = uuid::new_v7();
    } else if (!uuid::is_uuid_text(candidate.asset_id)) {
      return std::string_view("audio_integrity");
    }
  }
  return candidates;
}

}  // namespace

UploadBatchOutcome upload_pending_assets(const AssetUploadContext& context) {
  auto candidates = select_candidates(context);
  if (!candidates) return batch_failure(candidates.error());
  UploadBatchOutcome outcome;
  std::mutex mutex;
  // Recordings are independent, so Continue lets the others run on after a failure, and the false
  // returned below stops nothing. The candidates and the outcome are borrowed by reference, which
  // holds because the call returns only after its threads have ended.
  run_in_parallel(candidates->size(), kUploadRecordingConcurrency, OnFailure::Continue,
                  [&](std::size_t index, std::stop_token) {
                    const UploadCandidate& candidate = (*candidates)[index];
                    // Once the application ends, no further container is encrypted for requests that would be
                    // given up at once; the recording waits for the next run as it is.
                    if (context.client.shutdown().stop_requested()) return true;
                    auto uploaded = upload_recording_asset(context, candidate);
                    // Given up means interrupted, not failed: it changes only what is stored about
                    // the recording. It still counts as failed in the outcome below.
                    if (!uploaded && uploaded.error().given_up()) {
                      mark_upload_given_up(context, candidate);
                    } else if (!uploaded) {
                      mark_upload_failed(context, candidate, uploaded.error().code());
                    }
                    // Taken only after the transfer and its bookkeeping, so neither network nor
                    // database work is done while the other recording waits for the lock.
                    std::lock_guard lock(mutex);
                    if (uploaded) {
                      ++outcome.uploaded;
                    } else {
                      ++outcome.failed;
                      outcome.error_code = std::string(uploaded.error().code());
                    }
                    return uploaded.has_value();
                  });
  return outcome;
}

Expected<void, AssetTransferError> upload_recording_asset(const AssetUploadContext& context,
                                                          const UploadCandidate& candidate) {
  // An early return from any step leaves the row and container alone, since nothing here deletes
  // them before record_uploaded.
  auto container = prepare_asset_container(context, candidate);
  if (!container) return container.error();
  auto session = open_upload_session(context, candidate, container->manifest);
  if (!session) return session.error();
  // A session can come back completed when an earlier run finished the upload but stopped before
  // recording it. Only the local bookkeeping is then left to do.
  if (!session->completed) {
    if (auto parts = upload_missing_parts(context, candidate, *container, *session); !parts) return parts.error();
    if (auto completed = complete_upload(context, candidate, container->manifest); !completed) {
      return completed.error();
    }
  }
  return record_uploaded(context, candidate, *container);
}

void mark_upload_failed(const AssetUploadContext& context, const UploadCandidate& candidate, std::string_view code) {
  // Both statements run whatever the other did; the next run selects the recording again either way.
  run_asset_statement_ignoring_failure(*context.db,
                            "UPDATE sync_asset_transfers SET status = 'failed_retryable', attempts = attempts + 1, "
                            "last_error = ?, updated_at = ? WHERE account_scope = ? AND asset_id = ? AND direction = "
                            "'upload'",
                            {std::string(code), db::format_stored_date_time(context.clock->now()),
                             context.account_scope, candidate.asset_id});
  // The condition on remote_asset_id matters when record_uploaded set the asset but could not
  // delete the transfer row: the upload is then reported as failed, yet the recording keeps
  // 'local_and_remote'.
  run_asset_statement_ignoring_failure(*context.db,
                            "UPDATE recordings SET sync_asset_state = 'failed_retryable' WHERE id = ? AND owner_key = ? "
                            "AND remote_asset_id IS NULL",
                            {candidate.recording_id, context.account_scope});
}

void mark_upload_given_up(const AssetUploadContext& context, const UploadCandidate& candidate) {
  // The state is put back only while it is still 'uploading', so a state written by something else
  // meanwhile is not overwritten. A recording that was 'failed_retryable' when selected returns to
  // 'failed_retryable', not to a fixed default.
  run_asset_statement_ignoring_failure(*context.db,
                                       "UPDATE recordings SET sync_asset_state = ? WHERE id = ? AND owner_key = ? "
                                       "AND remote_asset_id IS NULL AND sync_asset_state = 'uploading'",
                                       {candidate.asset_state, candidate.recording_id, context.account_scope});
}

}  // namespace orlix::sync::assets
