/*
 * Walks the owner's active recordings one by one and, where a non-blank transcript exists, removes
 * the audio file first and marks the row as pruned second. A failure before the loop ends the call
 * with an error; a failure inside it only raises a count, so the summary can report partial work.
 * One database connection serves the whole pass, and each recording ends as exactly one of pruned,
 * skipped or failed.
 */
#include "capture/recording_audio_purge.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "capture/recording_file_removal.h"
#include "notes/note_commands.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/recordings.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/writer.h"

namespace orlix::capture {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordingsTarget = "orlix_desktop_lib::commands";

// The disk size of the file, or the stored size (0 when negative) when the file system cannot tell.
std::uint64_t recording_size(const fs::path& path, std::int64_t stored) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec) return size;
  return stored < 0 ? 0 : static_cast<std::uint64_t>(stored);
}

// The owner key of the notes room's claim; its failure is the store's, with the notes room's text.
CaptureResult<std::string> claimed_owner_key(const app::AppState& state) {
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return failure_as(CaptureFailureKind::Store, owner_key.error());
  return std::move(*owner_key);
}

}  // namespace

void PurgeAudioSummary::add_bytes(std::uint64_t bytes) {
  // The builtin stores the wrapped sum even when it overflows, so the field must then be
  // overwritten: 2^64 - 1 plus 5 leaves 4 until the maximum replaces it.
  if (__builtin_add_overflow(bytes_freed, bytes, &bytes_freed)) bytes_freed = std::numeric_limits<std::uint64_t>::max();
}

std::string PurgeAudioSummary::to_json() const {
  std::string out;
  json::ObjectWriter object(out);
  object.field_u64("prunedCount", pruned_count);
  object.field_u64("filesDeleted", files_deleted);
  object.field_u64("bytesFreed", bytes_freed);
  object.field_u64("skippedPending", skipped_pending);
  object.field_u64("failed", failed);
  object.close();
  return out;
}

CaptureResult<PurgeAudioSummary> purge_transcribed_recording_audio(const app::AppState& state) {
  auto owner_key = claimed_owner_key(state);
  if (!owner_key) return owner_key.error();
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  const db::RecordingRepository recordings(state.clock());
  const db::TranscriptionRepository transcriptions;
  auto listed = recordings.list_active(**conn, *owner_key);
  if (!listed) return Failure(CaptureFailureKind::Store, "Failed to list recordings: ", listed.error());

  PurgeAudioSummary summary;
  for (const auto& recording : *listed) {
    auto transcription = transcriptions.find_by_recording_id(**conn, *owner_key, recording.id);
    if (!transcription) {
      ++summary.failed;
      log::warn(kRecordingsTarget, "Failed to inspect transcription for recording {}: {}", recording.id,
                transcription.error().to_string());
      continue;
    }
    // A blank transcript counts like a missing one: the audio is still needed to make a real one.
    if (!*transcription || text::is_blank((*transcription)->text)) {
      ++summary.skipped_pending;
      continue;
    }
    const std::string path(text::trim_white_space(recording.file_path));
    // A blank path leaves nothing to remove, so such a row goes straight to being marked.
    if (!path.empty()) {
      // Measured before the removal, because afterwards the file system can no longer tell the
      // size.
      const std::uint64_t size = recording_size(path, recording.file_size_bytes);
      const RecordingRemoval removal = remove_recording_file(path, state.recordings_dir());
      // remove_recording_file has already logged this case, so only the count changes here, and
      // the row stays unmarked.
      if (removal.outcome == RecordingRemoval::Outcome::Outside) {
        ++summary.failed;
        continue;
      }
      if (removal.outcome == RecordingRemoval::Outcome::Failed) {
        ++summary.failed;
        log::warn(kRecordingsTarget, "Failed to delete recording file for id={} path='{}': {}", recording.id,
                  log::untrusted(path), removal.error.message());
        continue;
      }
      if (removal.outcome == RecordingRemoval::Outcome::Removed) ++summary.files_deleted;
      summary.add_bytes(size);
    }
    // Marking comes last so that a row whose file could not be removed is never marked. When the
    // marking itself fails, files_deleted and bytes_freed keep what was added above, though the
    // recording counts as failed.
    if (auto marked = recordings.mark_pruned(**conn, recording.id, *owner_key); !marked) {
      ++summary.failed;
      log::warn(kRecordingsTarget, "Failed to mark recording {} as pruned in DB: {}", recording.id,
                marked.error().to_string());
      continue;
    }
    ++summary.pruned_count;
  }
  return summary;
}

}  // namespace orlix::capture
