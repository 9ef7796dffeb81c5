// Bringing back captures whose process died while recording. Such a capture leaves its WAV, whose header
// sizes are those of the writer's last checkpoint and whose tail may end mid-frame, and its in-flight
// sidecar, no longer locked by anyone. The promotion repairs the WAV in place and publishes a finalized
// sidecar for it, so that the ordinary recovery of finalized sidecars picks it up in the same start-up run.
// A capture still running in another process keeps its lock and is left alone, without a log line.
// Runs inside the start-up recovery, sequentially. Errors are IO messages.
#pragma once

#include <cstdint>
#include <filesystem>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"

namespace orlix::audio {

struct RepairedWav {
  std::uint64_t duration_ms = 0;
  std::uint64_t file_length = 0;
};

// Makes an interrupted mono 16-bit PCM WAV whole again: finds its data chunk, cuts an odd trailing byte, and
// writes RIFF size = length - 8 and data size = the payload that is really there, then syncs. The samples are
// never moved or rewritten. Errors: "Failed to open interrupted WAV: {}", "Failed to inspect interrupted WAV:
// {}", "Interrupted WAV size is outside the supported RIFF range" (44 to 2^32 + 7 bytes), "Failed to read
// interrupted WAV header: {}", "Interrupted audio is not a RIFF/WAVE file",
// "Failed to read WAV chunk header: {}", "Interrupted WAV fmt chunk is truncated", "Failed to read WAV
// format: {}", "Interrupted WAV is not PCM", "Interrupted WAV has no fmt chunk", "Interrupted WAV format is
// unsupported" (not 1 channel, 16 bits, 8 to 192 kHz), "Interrupted WAV has no data chunk", "Interrupted WAV
// contains no complete PCM frame", "Failed to trim interrupted WAV tail: {}", "Failed to repair RIFF length:
// {}", "Failed to repair WAV data length: {}", "Failed to persist repaired WAV: {}".
Result<RepairedWav> repair_interrupted_wav(const std::filesystem::path& wav_path);

// Promotes every unlocked ".recovery.inflight.json" of `recovery_dir` (the ".recovery" folder of
// `recordings_dir`), in ascending name order: its WAV is repaired and a finalized sidecar published, then the
// in-flight sidecar is deleted. A WAV of 44 bytes or less holds no audio and is deleted with its sidecar; a
// missing WAV only costs the sidecar; untrusted sidecars and WAVs that cannot be repaired are quarantined and
// the audio kept. An earlier promotion that published but did not delete is completed. Errors that end the
// promotion: "Failed to scan in-flight recoveries: {}", "Failed to inspect in-flight recovery: {}", "Failed to
// rewind in-flight recovery: {}", "Failed to read in-flight recovery: {}", "Failed to read final recovery:
// {}", "Final recovery manifest is invalid: {}", "Failed to remove promoted in-flight recovery: {}" and
// those of publish_recovery_manifest.
Status promote_inflight_recoveries(const std::filesystem::path& recordings_dir,
                                   const std::filesystem::path& recovery_dir,
                                   const time::Clock& clock = time::system_clock());

}  // namespace orlix::audio
