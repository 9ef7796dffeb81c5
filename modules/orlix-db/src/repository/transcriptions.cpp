/*
 * Stores the transcriptions of recordings and reads them back for one owner. Both lookups add the
 * same owner condition to their query, and both updates go through the lookup by id first, so a
 * row of another owner looks the same as a missing one. A change set built from the stored row
 * then carries the new values to the mapping, which returns the resulting model. Lookups report
 * absence as an empty optional, updates as a not-found error.
 */
#include "orlix/db/repository/transcriptions.h"

#include "repository/sql.h"

namespace orlix::db {
namespace transcriptions {

// Returns the SQL text together with its parameter, so the key is bound and not spliced in. The
// column carries its table name, which keeps the condition unambiguous in a query that joins other
// tables.
Condition owner_scope_filter(std::string_view owner_key) {
  return {"transcriptions.owner_key = ?", {std::string(owner_key)}};
}

}  // namespace transcriptions

namespace {

// The one list of result columns, shared by create and update_result, so a new result field added
// here reaches both. Ids, owner and creation time are left to the callers.
void set_result(ChangeSet& changes, const TranscriptionResult& result) {
  changes.set("text", result.text);
  changes.set("language", result.language);
  changes.set("provider", result.provider);
  changes.set("word_timestamps", result.word_timestamps);
  changes.set("confidence", result.confidence);
}

}  // namespace

Result<transcription::Model> TranscriptionRepository::create(Connection& conn, std::string_view owner_key,
                                                             std::int64_t recording_id,
                                                             const TranscriptionResult& result) const {
  ChangeSet changes = transcription::kMapping.new_change_set();
  changes.set("recording_id", recording_id);
  set_result(changes, result);
  changes.set("owner_key", owner_key);
  changes.set("created_at", clock_->now());
  return transcription::kMapping.insert(conn, changes);
}

Result<std::optional<transcription::Model>> TranscriptionRepository::get_by_id(Connection& conn,
                                                                               std::string_view owner_key,
                                                                               std::int64_t id) const {
  const Condition owner = transcriptions::owner_scope_filter(owner_key);
  std::vector<SqlValue> params{id};
  // Parameters bind by position: the id was put in first because its placeholder stands before the
  // owner condition in the statement.
  detail::append(params, owner.params);
  auto row = detail::query_first(
      conn, "SELECT transcriptions.* FROM transcriptions WHERE transcriptions.id = ? AND " + owner.sql + " LIMIT 1",
      params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<transcription::Model>();
  auto model = transcription::kMapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<transcription::Model>(std::move(*model));
}

// A recording can have several transcriptions; the one with the highest id wins. With ids 4 and 9
// for the same recording and owner, 9 is returned.
Result<std::optional<transcription::Model>> TranscriptionRepository::find_by_recording_id(
    Connection& conn, std::string_view owner_key, std::int64_t recording_id) const {
  const Condition owner = transcriptions::owner_scope_filter(owner_key);
  std::vector<SqlValue> params{recording_id};
  detail::append(params, owner.params);
  auto row = detail::query_first(conn,
                                 "SELECT transcriptions.* FROM transcriptions WHERE transcriptions.recording_id = ? "
                                 "AND " + owner.sql + " ORDER BY transcriptions.id DESC LIMIT 1",
                                 params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<transcription::Model>();
  auto model = transcription::kMapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<transcription::Model>(std::move(*model));
}

Result<transcription::Model> TranscriptionRepository::update_text(Connection& conn, std::string_view owner_key,
                                                                  std::int64_t id, std::string_view text) const {
  // The read carries the owner check for the write that follows, so it must stay ahead of the
  // update.
  auto stored = get_by_id(conn, owner_key, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Transcription not found");
  // Starts from the stored row and replaces only the text, so language, provider, word timestamps
  // and confidence keep their stored values.
  ChangeSet changes = transcription::kMapping.change_set_of(**stored);
  changes.set("text", text);
  changes.set("owner_key", owner_key);
  return transcription::kMapping.update(conn, changes);
}

// Unlike update_text, this replaces the whole result at once, while the row keeps its id,
// recording and creation time.
Result<transcription::Model> TranscriptionRepository::update_result(Connection& conn, std::string_view owner_key,
                                                                    std::int64_t id,
                                                                    const TranscriptionResult& result) const {
  auto stored = get_by_id(conn, owner_key, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Transcription not found");
  ChangeSet changes = transcription::kMapping.change_set_of(**stored);
  set_result(changes, result);
  changes.set("owner_key", owner_key);
  return transcription::kMapping.update(conn, changes);
}

Result<std::int64_t> TranscriptionRepository::delete_by_id(Connection& conn, std::int64_t id) const {
  return detail::execute(conn, "DELETE FROM transcriptions WHERE id = ?", {id});
}

}  // namespace orlix::db
