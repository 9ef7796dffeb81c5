// The `transcriptions` rows: the text a speech-to-text run produced for one recording. Every read and update
// is confined to the caller's owner key; a row of another owner is treated as absent.
//   TranscriptionRepository transcriptions;
//   auto t = transcriptions.create(conn, owner_key, recording_id,
//                                  {.text = "hello", .language = "en", .provider = "local"});
// Holds no state but its clock and opens no transaction. Failures are the database variant of error::Error,
// or NotFound "Transcription not found" for an update of a row outside the owner's scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/transcription.h"
#include "orlix/db/repository/condition.h"

namespace orlix::db {

namespace transcriptions {

// "transcriptions.owner_key = ?" bound to `owner_key`; NULL and other accounts' keys never match.
Condition owner_scope_filter(std::string_view owner_key);

}  // namespace transcriptions

// What one speech-to-text run produced. Absent optional values are stored as NULL.
struct TranscriptionResult {
  std::string text;
  std::string language;
  std::string provider;
  std::optional<std::string> word_timestamps;  // the transcript segments JSON, stored unchanged
  std::optional<float> confidence;
};

class TranscriptionRepository {
 public:
  explicit TranscriptionRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts a transcription of `recording_id` stamped with `owner_key` and `created_at` = now.
  Result<transcription::Model> create(Connection& conn, std::string_view owner_key, std::int64_t recording_id,
                                      const TranscriptionResult& result) const;

  // The transcription `id` of `owner_key`, or nullopt.
  Result<std::optional<transcription::Model>> get_by_id(Connection& conn, std::string_view owner_key,
                                                        std::int64_t id) const;

  // The owner's transcription of `recording_id` (the newest when there are several), or nullopt.
  Result<std::optional<transcription::Model>> find_by_recording_id(Connection& conn, std::string_view owner_key,
                                                                   std::int64_t recording_id) const;
  // Replaces the text only (and stamps `owner_key`); every other column keeps its value.
  Result<transcription::Model> update_text(Connection& conn, std::string_view owner_key, std::int64_t id,
                                           std::string_view text) const;

  // Replaces text, language, provider, word timestamps and confidence (absent ones become NULL) and stamps
  // `owner_key`. `recording_id` and `created_at` keep their values.
  Result<transcription::Model> update_result(Connection& conn, std::string_view owner_key, std::int64_t id,
                                             const TranscriptionResult& result) const;

  // Deletes the row `id` outright; the schema's cascades remove the notes and note links made from it. The
  // caller checks the owner first (get_by_id). Returns the number of rows deleted (0 or 1).
  Result<std::int64_t> delete_by_id(Connection& conn, std::int64_t id) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
