/*
 * Stores recordings and reads them back for one owner, leaving out rows whose deleted_at is set.
 * The reads share one owner condition, whose SQL text and bound values must be used together.
 * Pruning keeps the row but empties its path and size and marks it deleted, so later reads here no
 * longer return it. Database errors are turned into message errors on the way out.
 */
#include "orlix/db/repository/recordings.h"

#include "repository/sql.h"

namespace orlix::db {
namespace recordings {

// The column is qualified with its table, so a statement using this condition must have recordings
// in scope under that name. The value belongs to the placeholder in the text and has to be bound
// at the matching position.
Condition owner_scope_filter(std::string_view owner_key) {
  return {"recordings.owner_key = ?", {std::string(owner_key)}};
}

}  // namespace recordings

namespace {

// Written to each row that create inserts; the caller has no say in the rate or the channel count.
constexpr std::int32_t kSampleRateHz = 16000;
constexpr std::int32_t kChannels = 1;

// Recording failures reach callers as message variants carrying the database error's text.
error::Error as_message(error::Error e) { return error::to_text_copy(e); }

}  // namespace

Result<recording::Model> RecordingRepository::create(Connection& conn, std::string file_path,
                                                     std::string_view owner_key, std::int64_t duration_ms,
                                                     std::int64_t file_size_bytes) const {
  const time::Timestamp now = clock_->now();
  ChangeSet changes = recording::kMapping.new_change_set();
  changes.set("file_path", file_path);
  changes.set("duration_ms", duration_ms);
  changes.set("sample_rate", kSampleRateHz);
  changes.set("channels", kChannels);
  changes.set("file_size_bytes", file_size_bytes);
  changes.set("owner_key", owner_key);
  changes.set("created_at", now);
  changes.set("updated_at", now);
  auto inserted = recording::kMapping.insert(conn, changes);
  if (!inserted) return as_message(std::move(inserted).error());
  return inserted;
}

Result<std::optional<recording::Model>> RecordingRepository::get_by_id(Connection& conn, std::int64_t id,
                                                                       std::string_view owner_key) const {
  const Condition owner = recordings::owner_scope_filter(owner_key);
  std::vector<SqlValue> params{id};
  // The id placeholder comes first in the statement, so the owner's value must be appended after
  // it.
  detail::append(params, owner.params);
  auto row = detail::query_first(
      conn, "SELECT recordings.* FROM recordings WHERE recordings.id = ? AND recordings.deleted_at IS NULL AND " +
                owner.sql + " LIMIT 1",
      params);
  if (!row) return as_message(std::move(row).error());
  if (!*row) return std::optional<recording::Model>();
  auto recording = recording::kMapping.read(**row);
  if (!recording) return as_message(std::move(recording).error());
  return std::optional<recording::Model>(std::move(*recording));
}

Result<std::vector<recording::Model>> RecordingRepository::list_active(Connection& conn,
                                                                      std::string_view owner_key) const {
  const Condition owner = recordings::owner_scope_filter(owner_key);
  // The id settles the order of recordings with the same created_at, newest id first.
  auto rows = detail::query_all(conn,
                                "SELECT recordings.* FROM recordings WHERE recordings.deleted_at IS NULL AND " +
                                    owner.sql + " ORDER BY recordings.created_at DESC, recordings.id DESC",
                                owner.params);
  if (!rows) return as_message(std::move(rows).error());
  std::vector<recording::Model> recordings;
  recordings.reserve(rows->size());
  for (const Row& row : *rows) {
    auto recording = recording::kMapping.read(row);
    if (!recording) return as_message(std::move(recording).error());
    recordings.push_back(std::move(*recording));
  }
  return recordings;
}

Result<recording::Model> RecordingRepository::mark_pruned(Connection& conn, std::int64_t id,
                                                          std::string_view owner_key) const {
  // get_by_id skips deleted rows, so pruning the same recording a second time gives not found. Its
  // errors are already message errors and are passed on as they are.
  auto stored = get_by_id(conn, id, owner_key);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Recording not found");
  const time::Timestamp now = clock_->now();
  ChangeSet changes = recording::kMapping.change_set_of(**stored);
  // Only the row is changed; no file is removed here.
  changes.set("file_path", std::string_view());
  changes.set("file_size_bytes", std::int64_t{0});
  changes.set("owner_key", owner_key);
  changes.set("updated_at", now);
  changes.set("deleted_at", now);
  auto updated = recording::kMapping.update(conn, changes);
  if (!updated) return as_message(std::move(updated).error());
  return updated;
}

}  // namespace orlix::db
