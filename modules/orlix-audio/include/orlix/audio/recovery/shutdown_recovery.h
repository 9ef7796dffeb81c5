// Start-up recovery of interrupted recordings. Before the window is usable the application's setup step runs
// recover_shutdown_captures once with the recordings folder and the database, and waits for it. Whatever
// earlier runs left in the ".recovery" folder becomes recordings of their owners again: every finalized
// sidecar whose WAV checks out becomes a voice note with a pending transcription, in its owner's queue.
//
//   auto recovered = recover_shutdown_captures(paths.recordings_dir, conn);
//   if (!recovered) log::warn(target, "Shutdown recording recovery deferred: {}", recovered.error().message());
//   else if (*recovered > 0) log::warn(target, "Recovered interrupted recordings into the pending queue recovered={}", *recovered);
//
// Order of one run: stale temporaries are published, dead captures promoted (inflight_promotion.h), stale
// claims returned, then each finalized sidecar, in ascending path order, is claimed, checked and stored.
// Nothing is recovered twice (a recording already stored with its note only loses its sidecar) and nothing is
// attributed without a trusted sidecar: untrusted sidecars are quarantined and their audio kept. Other
// processes may recover or record in the same folder at the same time (see recovery_claims.h).
// Errors are IO messages whose text is the plain reason; the files stay for the next start.
#pragma once

#include <cstdint>
#include <filesystem>

#include "orlix/audio/recovery/recovery_manifest.h"
#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::audio {

// Seconds a ".recovery.json.tmp" must have rested before it counts as abandoned: 2 or more.
inline constexpr std::int64_t kStaleTemporarySeconds = 2;

// Runs the whole recovery and returns how many recordings were brought into pending queues. `conn` must not
// be inside a transaction. Errors of the preparation steps end the run: "Failed to create recordings
// directory: {}", "Failed to secure recordings directory: {}", "Failed to create recovery directory: {}",
// "Failed to secure recovery directory: {}", those of restore_stale_recovery_temps, promote_inflight_recoveries,
// restore_stale_recovery_claims and collect_recovery_manifests, and "Failed to claim recovery manifest: {}".
// A failure while storing one recording puts its sidecar back, logs "Deferred shutdown recording recovery"
// and goes on with the next.
Result<std::uint64_t> recover_shutdown_captures(const std::filesystem::path& recordings_dir, db::Connection& conn,
                                                const time::Clock& clock = time::system_clock());

// Publishes every complete, valid ".recovery.json.tmp" of `recovery_dir` that nobody holds locked and that
// has rested 2 seconds or more; one identical to an existing sidecar is deleted, one that differs is
// quarantined, and incomplete ones are left where they are. Errors: "Failed to scan recovery temporaries: {}",
// "Failed to inspect recovery temporary: {}", "Failed to rewind recovery temporary: {}", "Failed to read
// recovery temporary: {}", "Recovery directory has no recordings parent".
Status restore_stale_recovery_temps(const std::filesystem::path& recovery_dir,
                                    const time::Clock& clock = time::system_clock());

// Checks a WAV against its finalized sidecar and returns its duration in milliseconds: more than 44 bytes and
// exactly `fileSizeBytes` ("Recovered WAV size does not match its durable sidecar"), readable ("Recovered
// audio is not a readable WAV: {}"), mono 16-bit PCM at 8 to 192 kHz with at least one frame ("Recovered WAV
// format is invalid"), and a duration within max(20 ms, 1 %) of `durationMs` ("Recovered WAV duration does
// not match its durable sidecar").
Result<std::uint64_t> validate_recovered_wav(const std::filesystem::path& wav_path, std::uint64_t wav_size,
                                             const ShutdownRecoveryManifest& manifest);

}  // namespace orlix::audio
