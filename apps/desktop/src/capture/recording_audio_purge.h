// Freeing disk space: the audio of every transcribed recording of the signed-in owner is removed and its row
// marked as pruned; recordings still waiting for a transcript keep theirs. Rows arrive through sync as well,
// so a stored path is trusted only when it resolves inside the recordings folder.
//   auto summary = purge_transcribed_recording_audio(state);  if (!summary) return room_error(summary.error());
//   reply(summary->to_json());   // {"prunedCount":…,"filesDeleted":…,"bytesFreed":…,"skippedPending":…,"failed":…}
// Blocks on the database and the file system: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "capture/capture_failure.h"

namespace orlix::capture {

// What a purge did; a recording that failed is counted and logged, and the purge goes on with the next.
struct PurgeAudioSummary {
  std::uint64_t pruned_count = 0;
  std::uint64_t files_deleted = 0;
  std::uint64_t bytes_freed = 0;
  std::uint64_t skipped_pending = 0;
  std::uint64_t failed = 0;

  // Adds to bytes_freed, saturating at the largest count.
  void add_bytes(std::uint64_t bytes);
  // The reply: keys "prunedCount", "filesDeleted", "bytesFreed", "skippedPending", "failed", in that order.
  std::string to_json() const;
};

// Store: the owner-scope claim's or the listing's failure ("Failed to list recordings: …"); otherwise the summary.
CaptureResult<PurgeAudioSummary> purge_transcribed_recording_audio(const app::AppState& state);

}  // namespace orlix::capture
