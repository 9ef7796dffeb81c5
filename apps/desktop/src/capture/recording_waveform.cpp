/*
 * Turns a recording id into amplitude values in three steps: the row's path is looked up under the
 * local owner key, checked by playable_path, then decoded. Each step can end the call with its own
 * failure, and the decoder only ever sees a path that passed the check.
 */
#include "capture/recording_waveform.h"

#include <exception>
#include <string>

#include "auth_store/auth_store.h"
#include "capture/playable_path.h"
#include "capture/wav_waveform.h"
#include "orlix/db/repository/recordings.h"

namespace orlix::capture {
namespace {

// The stored path of the owner's recording, before any file is opened.
CaptureResult<std::string> recording_path(const app::AppState& state, std::int64_t recording_id) {
  const std::string owner_key = state.auth_store()->local_owner_key();
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto recording = db::RecordingRepository().get_by_id(**conn, recording_id, owner_key);
  // Two layers: the outer result fails when the query does, while the inner one is empty when no
  // row matches this id and owner.
  if (!recording) return store_failure(recording.error());
  if (!*recording) return Failure(CaptureFailureKind::NotFound, "Recording not found");
  return (*recording)->file_path;
}

}  // namespace

CaptureResult<std::vector<float>> recording_waveform(const app::AppState& state, std::int64_t recording_id,
                                                     std::size_t buckets) {
  auto path = recording_path(state, recording_id);
  if (!path) return path.error();
  const std::string playable = playable_path(*path, state.recordings_dir());
  if (playable.empty()) return Failure(CaptureFailureKind::NotFound, "Recording audio is not available on this device");
  // Decoder errors normally come back in the result; the catch covers thrown standard exceptions,
  // so both reach the caller as Failed.
  try {
    auto values = compute_wav_waveform(playable, buckets);
    if (!values) return Failure(CaptureFailureKind::Failed, values.error());
    return std::move(*values);
  } catch (const std::exception& e) {
    return Failure(CaptureFailureKind::Failed, std::string("Waveform task failed: ") + e.what());
  }
}

}  // namespace orlix::capture
