// The upload of recordings' audio as encrypted containers during a sync run: the oldest eligible recordings of
// the account (at most 8 a run, 2 at a time, 2 parts of each in flight), each sent through an upload session
// of the sync service whose parts go straight to the object storage, then recorded as the recording's remote
// asset. Resumable across runs: the container and its asset id are kept until the upload completes, and parts
// the service already holds are not sent again. Nothing is retried inside a run.
//   auto outcome = assets::upload_pending_assets(context);
//   summary.audio_uploaded = outcome.uploaded;  summary.audio_failed = outcome.failed;
// Blocks on files, the database and the network: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/expected.h"
#include "orlix/sync/asset_transfer_error.h"
#include "sync/assets/asset_upload_context.h"

namespace orlix::sync::assets {

inline constexpr std::int64_t kUploadBatchLimit = 8;
inline constexpr std::size_t kUploadRecordingConcurrency = 2;
inline constexpr std::size_t kUploadPartConcurrency = 2;
// Parts are held whole in memory, up to four at once: a session asking for larger ones is refused.
inline constexpr std::uint64_t kUploadPartMaxBytes = 64ull * 1024 * 1024;

struct UploadBatchOutcome {
  std::uint64_t uploaded = 0;
  std::uint64_t failed = 0;
  std::optional<std::string> error_code;  // the code of the failure that finished last
};

// Never fails: a failed candidate query ends the batch at once as failed 1 "audio_database", a stored asset id
// that is not a UUID as failed 1 "audio_integrity" (nothing uploaded); each failed recording is counted, marked
// with mark_upload_failed (mark_upload_given_up when the application ends) and goes on to the next run. No
// upload starts once the client's shutdown was requested.
UploadBatchOutcome upload_pending_assets(const AssetUploadContext& context);

// The whole upload of one recording: the container, the session (Integrity unless it passes its checks, names
// the asset with the container's size, and asks for parts of at most 64 MiB), the parts not yet stored, the
// completion (Integrity unless completed with the same asset and size), then the recording's remote asset set,
// the transfer row deleted and the container removed. A session already completed skips the parts.
Expected<void, AssetTransferError> upload_recording_asset(const AssetUploadContext& context,
                                                          const UploadCandidate& candidate);

// Marks the candidate's transfer row 'failed_retryable' with `code` and one more attempt, and the recording
// 'failed_retryable' while it has no remote asset. Failures are ignored.
void mark_upload_failed(const AssetUploadContext& context, const UploadCandidate& candidate, std::string_view code);

// An upload given up because the application ends is no failed attempt: the transfer row keeps its attempts
// and error (and its container, for the next run to reuse), and the recording gets back the state it had
// before the attempt marked it uploading. Failures are ignored.
void mark_upload_given_up(const AssetUploadContext& context, const UploadCandidate& candidate);

}  // namespace orlix::sync::assets
