// The finished capture that the audio thread hands to the capture pipeline and the dictation sessions. Once
// they have stored the recording they call acknowledge_persisted, which removes the capture's recovery
// sidecar so the next start does not bring the recording back a second time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"

namespace orlix::audio {

struct RecordingResultDto {
  std::string wav_path;  // bytes that are not UTF-8 replaced by U+FFFD
  // The finalized sidecar, or the in-flight one when publishing the finalized one failed; absent when the
  // capture ran without a recovery lease.
  std::optional<std::string> recovery_manifest_path;
  std::uint64_t duration_ms = 0;
  std::uint64_t samples_written = 0;  // silence included
  std::uint64_t overrun_samples = 0;  // replaced by silence because the writer fell behind
  float speech_ratio = 0;             // 0.0 to 1.0
  std::optional<time::Timestamp> captured_at;  // from the lease's recovery context

  // Deletes the sidecar. Ok when there is none or it is already gone, so acknowledging twice is harmless;
  // otherwise IO "Failed to remove recovery sidecar: {}" and the file stays. Runs in the caller's task.
  Status acknowledge_persisted() const;
};

}  // namespace orlix::audio
