// A note whose enrichment a quit cut short, stored as the stop leaves it before the enrichment writes its
// results: the recording, its transcript, and the note pending with no metadata, all in `owner_key`'s scope.
//   const auto note_id = store_interrupted_note(conn, "auth:https://clerk.example:user_1", "Quarterly budget review");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/note_recordings.h"

namespace orlix::testing {

// The note's id; 0 (with a test failure) when it could not be stored.
inline std::int64_t store_interrupted_note(db::Connection& conn, std::string_view owner_key,
                                           std::string_view transcript) {
  auto rows = db::NoteRecordingRepository().create_pending_capture(
      conn, {.owner_key = std::string(owner_key), .file_path = "/recordings/interrupted.wav", .duration_ms = 4000,
             .file_size_bytes = 128044});
  if (!rows) {
    ADD_FAILURE() << rows.error().to_string();
    return 0;
  }
  const bool stored =
      db::execute_bound(conn, "UPDATE transcriptions SET text = ? WHERE id = ?",
                        {db::SqlValue(std::string(transcript)), db::SqlValue(rows->transcription.id)}) &&
      db::execute_bound(conn, "UPDATE notes SET metadata = NULL WHERE id = ?", {db::SqlValue(rows->note.id)});
  EXPECT_TRUE(stored);
  return rows->note.id;
}

}  // namespace orlix::testing
