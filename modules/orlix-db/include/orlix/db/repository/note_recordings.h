// Links between a note and its recordings (`note_recordings`: one row per note, recording and transcription),
// and pending captures: a recording whose transcription has not run yet, stored with a placeholder
// transcription, a placeholder note and the link in one transaction, so the capture is listed among the
// notes at once and the pending-transcription queue can pick it up later.
//   NoteRecordingRepository links;
//   auto rows = links.create_pending_capture(conn, {.owner_key = owner, .file_path = wav, .duration_ms = 900,
//                                                   .file_size_bytes = 28844, .note_type = NoteType::Meeting});
// Holds no state but its clock. Failures are the database variant of error::Error, or the validation variant
// for a refused pending capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/note_recording.h"
#include "orlix/db/entities/recording.h"
#include "orlix/db/entities/transcription.h"

namespace orlix::db {

namespace note_recordings {

// One recording attached to a note, as read by NoteRecordingRepository::list_with_data.
struct Joined {
  std::int64_t id = 0;  // the link's id
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
  time::Timestamp created_at;  // the link's creation time
  std::string file_path;
  std::int64_t duration_ms = 0;
  std::string transcription_text;
  std::string sync_asset_state;
  std::optional<std::string> remote_asset_id;

  // Reads the columns of those names; a NULL in a required column is reported after the whole row was read.
  static Result<Joined> read(const Row& row);
};

}  // namespace note_recordings

// One element of NoteRecordingRepository::list_with_data.
struct NoteRecordingWithData {
  std::int64_t id = 0;
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
  time::Timestamp created_at;
  std::string file_path;
  std::int64_t duration_ms = 0;
  std::string transcription_text;
  std::string sync_asset_state;
  bool remote_asset_available = false;  // whether the recording has a remote asset id (the id stays private)
};

struct PendingCaptureInput {
  std::string owner_key;  // the account signed in when the capture began
  std::string file_path;  // the WAV file
  std::optional<std::string> meeting_template;
  std::optional<std::string> metadata;  // initial note metadata JSON
  std::int64_t duration_ms = 0;
  std::int64_t file_size_bytes = 0;
  std::optional<time::Timestamp> captured_at;  // now when absent
  NoteType note_type = NoteType::Voice;
};

// The four rows of a pending capture as inserted.
struct PendingCaptureRows {
  recording::Model recording;
  transcription::Model transcription;
  note::Model note;
  note_recording::Model link;
};

class NoteRecordingRepository {
 public:
  // The title of a note whose transcription has not run yet.
  static constexpr std::string_view kPendingTitle = "Pending transcription...";

  explicit NoteRecordingRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts one link with the caller's `created_at`. Existence of the three rows is left to the schema's
  // foreign keys.
  Result<note_recording::Model> create(Connection& conn, std::int64_t note_id, std::int64_t recording_id,
                                       std::int64_t transcription_id, time::Timestamp created_at) const;

  // Points the link `id` at the transcription `transcription_id` (the link's recording and time stay). NotFound
  // "Note recording not found" when there is no such link. Not owner-scoped, like list_with_data.
  Result<note_recording::Model> set_transcription(Connection& conn, std::int64_t id,
                                                  std::int64_t transcription_id) const;

  // The note's recordings with their path, length, transcript and asset state, newest link first; links
  // whose recording or transcription row is missing are left out.
  // Not owner-scoped: the caller must first check that the note belongs to its owner key
  // (NoteRepository::get_by_id), or it would list another account's recordings.
  Result<std::vector<NoteRecordingWithData>> list_with_data(Connection& conn, std::int64_t note_id) const;

  // The owner's pending-transcription queue: live notes of exactly `owner_key` (no aliases) with status
  // pending whose own transcription's text is empty, oldest id first, all of them.
  Result<std::vector<note::Model>> list_pending_transcription_notes(Connection& conn,
                                                                    std::string_view owner_key) const;

  // A note whose capture stored its transcript but whose enrichment never finished (the application quit with
  // the enrichment queued or running), with that transcript.
  struct TranscribedPendingNote {
    note::Model note;
    std::string transcript;
  };

  // The owner's notes left so: live notes of exactly `owner_key` with status pending (the enrichment never
  // began) or processing (it was cut short) whose own transcription holds text and whose metadata is still none
  // (the stop clears it when it stores the transcript, the enrichment writes it, a queued capture has
  // "pendingTranscription"), oldest id first. Call it at start, when no enrichment is running.
  Result<std::vector<TranscribedPendingNote>> list_transcribed_pending_notes(Connection& conn,
                                                                             std::string_view owner_key) const;

  // Validates the input (in order: "Pending capture owner cannot be empty", "Pending capture file path cannot
  // be empty" after trimming Unicode white space, "Pending capture sizes cannot be negative"), then inserts in
  // one transaction, all stamped with one time T (`captured_at` or now): the recording (16000 Hz, 1 channel),
  // a placeholder transcription (empty text, language "unknown", provider "pending", confidence 0), a pending
  // note titled kPendingTitle and the link. Either all four rows exist afterwards or none. `conn` must not be
  // inside a transaction already.
  Result<PendingCaptureRows> create_pending_capture(Connection& conn, const PendingCaptureInput& input) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
