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
records::Outcome<std::string> recording_path(const app::AppState& state, std::int64_t recording_id) {
  const std::string owner_key = state.auth_store()->local_owner_key();
  auto conn = state.db()->acquire();
  if (!conn) return records::CommandError(conn.error());
  auto recording = db::RecordingRepository().get_by_id(**conn, recording_id, owner_key);
  if (!recording) return records::CommandError(recording.error());
  if (!*recording) return records::CommandError("Recording not found");
  return (*recording)->file_path;
}

}  // namespace

records::Outcome<std::vector<float>> recording_waveform(const app::AppState& state, std::int64_t recording_id,
                                               std::size_t buckets) {
  auto path = recording_path(state, recording_id);
  if (!path) return path.error();
  const std::string playable = playable_path(*path, state.recordings_dir());
  if (playable.empty()) return records::CommandError("Recording audio is not available on this device");
  try {
    auto values = compute_wav_waveform(playable, buckets);
    if (!values) return records::CommandError(values.error());
    return std::move(*values);
  } catch (const std::exception& e) {
    return records::CommandError(std::string("Waveform task failed: ") + e.what());
  }
}

}  // namespace orlix::capture
