/*
 * Remembers which sync id a received row named when no local row had it yet, and puts the local id
 * into the row's column once the object is there. keep_reference writes or removes such an entry,
 * resolve_references_to uses up the entries of one object, and composed_reference reads an entry
 * back while the column is empty. All three take their key texts from column_of, so an entry is
 * found only under the kind and field it was stored with. Steps write one after another without a
 * transaction of their own, so undoing a half-finished resolve is up to the caller's.
 */
#include "sync/domain/unresolved_references.h"

#include <utility>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/row_writes.h"
#include "sync/domain/unique_rules.h"

namespace orlix::sync::domain {
namespace {

// Where a reference lives: the referring kind, the field name kept, the table and column it fills, and the
// kind it names.
struct Column {
  std::string_view kind;
  std::string_view field;
  std::string_view table;
  std::string_view column;
  std::string_view target_kind;
};

// The kind and field texts are part of the stored keys: changing one here leaves entries already
// in the table unfound. The table and column texts end up inside SQL, so they have to stay fixed
// literals.
Column column_of(Reference reference) {
  switch (reference) {
    case Reference::NoteProject: return {"note", "project", "notes", "project_id", "project"};
    case Reference::TaskNote: return {"task", "note", "tasks", "note_id", "note"};
    case Reference::TaskProject: return {"task", "project", "tasks", "project_id", "project"};
    case Reference::WorkoutNote: return {"workout", "note", "workout_sessions", "note_id", "note"};
  }
  // Only a value outside the enumerators gets here. Without a default case, a compiler can warn
  // when a new enumerator has no case of its own.
  return {};
}

// Kept by hand beside the enum: a Reference missing here is still stored by keep_reference, but
// resolve_references_to never visits it and its rows go on waiting.
constexpr Reference kReferences[] = {Reference::NoteProject, Reference::TaskNote, Reference::TaskProject,
                                     Reference::WorkoutNote};

// The ids of the rows of `reference` waiting for `object_id`.
DomainResult<std::vector<std::int64_t>> waiting_rows(db::Connection& conn, std::string_view scope,
                                                     const Column& column, std::string_view object_id) {
  // The ids are collected before the caller writes anything. Their order decides who is served
  // first: when workouts 4 and 9 wait for the same note, 4 is settled before 9.
  auto rows = db::query_rows(conn,
                             "SELECT local_id FROM sync_unresolved_references WHERE account_scope = ? AND "
                             "object_id = ? AND kind = ? AND field = ? ORDER BY local_id",
                             {db::SqlValue(std::string(scope)), db::SqlValue(std::string(object_id)),
                              db::SqlValue(std::string(column.kind)), db::SqlValue(std::string(column.field))});
  if (!rows) return database(std::move(rows).error());
  std::vector<std::int64_t> ids;
  for (const db::Row& row : *rows) {
    auto id = db::read_field<std::int64_t>(row, {}, "local_id");
    if (!id) return database(std::move(id).error());
    ids.push_back(*id);
  }
  return ids;
}

// The workout's sync id, for the unique rule of its note; a workout never linked has none.
DomainResult<std::string> workout_object_id(db::Connection& conn, std::string_view scope, std::int64_t workout_id) {
  auto link = db::LocalSyncRepository().find_link_by_local_id(conn, scope, "workout", workout_id);
  if (!link) return database(std::move(link).error());
  // Two layers are unpacked here: a failed lookup has already returned as a database error, while
  // a lookup that found no link is a normal answer and becomes the empty string.
  return *link ? (*link)->object_id : std::string();
}

// Fills the column of one waiting row, still empty, with `local_id`; a row the journal did not hold before
// leaves it again.
DomainResult<void> fill(db::Connection& conn, std::string_view scope, std::int64_t user_id, const Column& column,
                        std::int64_t row_id, std::int64_t local_id) {
  const db::LocalSyncRepository repository;
  // Has to be read before the UPDATE: that write can itself put the row in the journal, and then
  // nothing would tell an earlier edit from this fill.
  auto generation = repository.dirty_generation(conn, scope, column.kind, row_id);
  if (!generation) return database(std::move(generation).error());
  std::optional<std::int64_t> value = local_id;
  if (column.kind == "workout") {
    auto object_id = workout_object_id(conn, scope, row_id);
    if (!object_id) return std::move(object_id).error();
    auto settled = settle_workout_note(conn, scope, user_id, row_id, *object_id, local_id);
    if (!settled) return std::move(settled).error();
    // A workout that yields the note keeps its column as settle_workout_note left it and is marked
    // as a local edit. Returning here also skips the forget below, which could take that mark away
    // again.
    if (settled->yielded) return mark_local_edit(conn, scope, column.kind, row_id);
    value = settled->value;
  }
  // For NoteProject this reads "UPDATE notes SET project_id = ? WHERE id = ? AND project_id IS
  // NULL". The last condition protects a choice made while the reference waited: if note 7 was
  // given project 3 meanwhile, no row matches and 3 stays.
  const std::string sql = "UPDATE " + std::string(column.table) + " SET " + std::string(column.column) +
                          " = ? WHERE id = ? AND " + std::string(column.column) + " IS NULL";
  if (auto filled = run_statement(conn, sql, {db::SqlValue(*value), db::SqlValue(row_id)}); !filled) return filled;
  // The row was in the journal before the fill, so it holds an edit still to be sent and its entry
  // stays. Otherwise the fill is the only change, and forgetting it keeps a received value from
  // counting as a local one.
  if (*generation) return {};
  if (Status forgotten = repository.forget_dirty_entity_on(conn, scope, column.kind, row_id); !forgotten) {
    return database(std::move(forgotten).error());
  }
  return {};
}

}  // namespace

DomainResult<void> keep_reference(db::Connection& conn, std::string_view account_scope, Reference reference,
                                  std::int64_t local_id, const std::optional<std::string>& unresolved) {
  const Column column = column_of(reference);
  // The order serves both statements below: it matches the placeholders of the DELETE and the
  // first four columns of the INSERT, with the object id appended as the fifth value.
  const std::vector<db::SqlValue> key{db::SqlValue(std::string(account_scope)), db::SqlValue(std::string(column.kind)),
                                      db::SqlValue(local_id), db::SqlValue(std::string(column.field))};
  if (!unresolved) {
    return run_statement(conn,
               "DELETE FROM sync_unresolved_references WHERE account_scope = ? AND kind = ? AND local_id = ? AND "
               "field = ?",
               key);
  }
  std::vector<db::SqlValue> values = key;
  values.emplace_back(*unresolved);
  // A row waits for at most one object per field. If task 7 was kept for note "a" and a later
  // document names "b", the conflict clause turns the same entry into "b", and the arrival of "a"
  // no longer touches the task.
  return run_statement(conn,
             "INSERT INTO sync_unresolved_references (account_scope, kind, local_id, field, object_id) "
             "VALUES (?, ?, ?, ?, ?) ON CONFLICT(account_scope, kind, local_id, field) DO UPDATE SET "
             "object_id = excluded.object_id",
             values);
}

DomainResult<bool> references_wait_for(db::Connection& conn, std::string_view account_scope,
                                       std::string_view object_id) {
  // Asks about the id alone, whatever kind the waiting column names, so a true answer does not
  // promise that resolve_references_to will fill anything for the object's kind.
  auto row = db::query_first_row(conn,
                                 "SELECT 1 AS waiting FROM sync_unresolved_references WHERE account_scope = ? AND "
                                 "object_id = ? LIMIT 1",
                                 {db::SqlValue(std::string(account_scope)), db::SqlValue(std::string(object_id))});
  if (!row) return database(std::move(row).error());
  return row->has_value();
}

DomainResult<void> resolve_references_to(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                         std::string_view object_id, std::string_view kind,
                                         std::optional<std::int64_t> local_id) {
  // For kind "note" this handles TaskNote and WorkoutNote and passes over the two project columns.
  for (Reference reference : kReferences) {
    const Column column = column_of(reference);
    // A column names one kind: an object of another kind under the id it waits for is not what it names.
    if (column.target_kind != kind) continue;
    if (local_id) {
      auto rows = waiting_rows(conn, account_scope, column, object_id);
      if (!rows) return std::move(rows).error();
      for (std::int64_t row_id : *rows) {
        if (auto filled = fill(conn, account_scope, user_id, column, row_id, *local_id); !filled) return filled;
      }
    }
    // Runs after the fills because waiting_rows reads these same entries. It also drops entries
    // whose row was not filled, be it that the column already had a value, a workout yielded, or
    // there is no local id.
    if (auto dropped = run_statement(conn,
                                     "DELETE FROM sync_unresolved_references WHERE account_scope = ? AND "
                                     "object_id = ? AND kind = ? AND field = ?",
                                     {db::SqlValue(std::string(account_scope)), db::SqlValue(std::string(object_id)),
                                      db::SqlValue(std::string(column.kind)), db::SqlValue(std::string(column.field))});
        !dropped) {
      return dropped;
    }
  }
  return {};
}

DomainResult<std::optional<std::string>> composed_reference(db::Connection& conn, std::string_view account_scope,
                                                            Reference reference, std::int64_t local_id,
                                                            std::optional<std::int64_t> referenced_id) {
  const Column column = column_of(reference);
  // The column wins over a kept entry: once a row has a project or note of its own, the document
  // names that one, even if an entry for an earlier sync id is still stored.
  if (referenced_id) return reference_sync_id(conn, account_scope, column.target_kind, referenced_id);
  auto row = db::query_first_row(conn,
                                 "SELECT object_id FROM sync_unresolved_references WHERE account_scope = ? AND "
                                 "kind = ? AND local_id = ? AND field = ?",
                                 {db::SqlValue(std::string(account_scope)), db::SqlValue(std::string(column.kind)),
                                  db::SqlValue(local_id), db::SqlValue(std::string(column.field))});
  if (!row) return database(std::move(row).error());
  // No entry means that the row really refers to nothing, which is a successful, empty answer and
  // not an error.
  if (!*row) return std::optional<std::string>();
  auto object_id = db::read_field<std::string>(**row, {}, "object_id");
  if (!object_id) return database(std::move(object_id).error());
  return std::optional<std::string>(std::move(*object_id));
}

}  // namespace orlix::sync::domain
