/*
 * Reads the local rows that documents are composed from, as typed models, id lists or tag names.
 * Single-row lookups and list queries each share a template that runs the SQL and passes every row
 * through the entity's mapping. A query or mapping failure is returned as an error, never as a
 * missing row or a shortened list.
 */
#include "sync/domain/composition_rows.h"

#include <algorithm>
#include <utility>

#include "orlix/db/bound_query.h"

namespace orlix::sync::domain::rows {
namespace {

// Has three results: an error, an empty optional when no row has the id, or the model. Callers
// must test the Result before the optional inside it.
template <class Model, class Mapping>
Result<std::optional<Model>> by_id(db::Connection& conn, const Mapping& mapping, std::string_view sql,
                                   std::int64_t id) {
  auto row = db::query_first_row(conn, sql, {db::SqlValue(id)});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<Model>();
  auto model = mapping.read(**row);
  if (!model) return std::move(model).error();
  return std::optional<Model>(std::move(*model));
}

template <class Model, class Mapping>
Result<std::vector<Model>> all(db::Connection& conn, const Mapping& mapping, std::string_view sql,
                               const std::vector<db::SqlValue>& params) {
  auto rows = db::query_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<Model> out;
  out.reserve(rows->size());
  for (const db::Row& row : *rows) {
    auto model = mapping.read(row);
    // One unreadable row fails the whole list, so a caller cannot mistake a partial list for the
    // full one.
    if (!model) return std::move(model).error();
    out.push_back(std::move(*model));
  }
  return out;
}

}  // namespace

// Looks up by id alone, as the other single-row readers here do: a row of another account is
// returned too, so ownership has to be tested by the caller.
Result<std::optional<db::project::Model>> project(db::Connection& conn, std::int64_t id) {
  return by_id<db::project::Model>(conn, db::project::kMapping, "SELECT * FROM projects WHERE id = ?", id);
}

Result<std::optional<db::note::Model>> note(db::Connection& conn, std::int64_t id) {
  return by_id<db::note::Model>(conn, db::note::kMapping, "SELECT * FROM notes WHERE id = ?", id);
}

Result<std::optional<tasks::task::Model>> task(db::Connection& conn, std::int64_t id) {
  return by_id<tasks::task::Model>(conn, tasks::task::kMapping, "SELECT * FROM tasks WHERE id = ?", id);
}

Result<std::optional<fitness::workout_session::Model>> workout(db::Connection& conn, std::int64_t id) {
  return by_id<fitness::workout_session::Model>(conn, fitness::workout_session::kMapping,
                                                "SELECT * FROM workout_sessions WHERE id = ?", id);
}

// Does not look at is_custom, so it also returns exercises that account_entity_ids leaves out.
Result<std::optional<fitness::exercise::Model>> exercise(db::Connection& conn, std::int64_t id) {
  return by_id<fitness::exercise::Model>(conn, fitness::exercise::kMapping, "SELECT * FROM exercises WHERE id = ?",
                                         id);
}

Result<std::optional<db::transcription::Model>> transcription(db::Connection& conn, std::int64_t id) {
  return by_id<db::transcription::Model>(conn, db::transcription::kMapping,
                                         "SELECT * FROM transcriptions WHERE id = ?", id);
}

Result<std::optional<db::recording::Model>> recording(db::Connection& conn, std::int64_t id) {
  return by_id<db::recording::Model>(conn, db::recording::kMapping, "SELECT * FROM recordings WHERE id = ?", id);
}

// Lists the ids of one kind's rows under an account, in ascending order. The bound values must
// follow the order of the question marks in the chosen statement: scope first, then the user id
// where there is one.
Result<std::vector<std::int64_t>> account_entity_ids(db::Connection& conn, SyncObjectKind kind,
                                                     std::string_view account_scope, std::int64_t user_id) {
  std::string_view sql;
  std::vector<db::SqlValue> params{db::SqlValue(std::string(account_scope))};
  switch (kind) {
    case SyncObjectKind::Project: sql = "SELECT id FROM projects WHERE owner_key = ? AND user_id = ? ORDER BY id"; break;
    // Notes are selected by owner_key alone, so this statement has a single placeholder.
    case SyncObjectKind::Note: sql = "SELECT id FROM notes WHERE owner_key = ? ORDER BY id"; break;
    case SyncObjectKind::Task: sql = "SELECT id FROM tasks WHERE owner_key = ? AND user_id = ? ORDER BY id"; break;
    case SyncObjectKind::Workout:
      sql = "SELECT id FROM workout_sessions WHERE owner_key = ? AND user_id = ? ORDER BY id";
      break;
    // Every kind not named above lands here, not just Exercise, so a caller has to pass a kind
    // that has a table. Only custom exercises are listed.
    default:
      sql = "SELECT id FROM exercises WHERE owner_key = ? AND user_id = ? AND is_custom = 1 ORDER BY id";
      break;
  }
  // Must stay in step with the statements above: for a note, a second value would have no
  // placeholder to bind to.
  if (kind != SyncObjectKind::Note) params.emplace_back(user_id);
  auto rows = db::query_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<std::int64_t> ids;
  ids.reserve(rows->size());
  for (const db::Row& row : *rows) {
    auto id = db::read_field<std::int64_t>(row, {}, "id");
    if (!id) return std::move(id).error();
    ids.push_back(*id);
  }
  return ids;
}

// Returns the note's tag names sorted and without repeats, so the result does not depend on the
// order in which the rows were stored or linked.
Result<std::vector<std::string>> note_tag_names(db::Connection& conn, std::int64_t note_id) {
  auto rows = db::query_rows(conn,
                             "SELECT tags.name AS name FROM note_tags JOIN tags ON tags.id = note_tags.tag_id "
                             "WHERE note_tags.note_id = ?",
                             {db::SqlValue(note_id)});
  if (!rows) return std::move(rows).error();
  std::vector<std::string> names;
  for (const db::Row& row : *rows) {
    auto name = db::read_field<std::string>(row, {}, "name");
    if (!name) return std::move(name).error();
    names.push_back(std::move(*name));
  }
  // The query has no ORDER BY, so the order is settled here, by byte value. Sorting must come
  // before std::unique, which drops only neighbouring repeats: "b", "a", "b" becomes "a", "b", "b"
  // and then "a", "b".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The id breaks ties between recordings created at the same time, which keeps the list order the
// same from one read to the next.
Result<std::vector<db::note_recording::Model>> note_recordings(db::Connection& conn, std::int64_t note_id) {
  return all<db::note_recording::Model>(conn, db::note_recording::kMapping,
                                        "SELECT * FROM note_recordings WHERE note_id = ? ORDER BY created_at, id",
                                        {db::SqlValue(note_id)});
}

Result<std::vector<fitness::workout_set::Model>> workout_sets(db::Connection& conn, std::int64_t session_id) {
  return all<fitness::workout_set::Model>(conn, fitness::workout_set::kMapping,
                                          "SELECT * FROM workout_sets WHERE session_id = ? ORDER BY created_at, id",
                                          {db::SqlValue(session_id)});
}

// The result need not match `ids` by position: the query sets no order, an id without a row is
// left out, and a repeated id gives one row. For ids 7, 7, 9 with only 7 stored, one model comes
// back, so match on the model's own id.
Result<std::vector<fitness::exercise::Model>> exercises(db::Connection& conn, const std::vector<std::int64_t>& ids) {
  // With no ids there is nothing to look up, so the database is not queried.
  if (ids.empty()) return std::vector<fitness::exercise::Model>();
  std::vector<db::SqlValue> params;
  params.reserve(ids.size());
  for (std::int64_t id : ids) params.emplace_back(id);
  // Only the placeholders are put into the text; the ids themselves are bound, one for each
  // placeholder.
  const std::string sql = "SELECT * FROM exercises WHERE id IN (" + db::sql_placeholders(ids.size()) + ")";
  return all<fitness::exercise::Model>(conn, fitness::exercise::kMapping, sql, params);
}

}  // namespace orlix::sync::domain::rows
