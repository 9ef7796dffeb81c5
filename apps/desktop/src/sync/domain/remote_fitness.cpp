/*
 * Writes received workouts and exercises into the local tables and records in the sync links which
 * revision and digest each row now holds. A workout replaces its session row's contents, and its
 * sets are deleted and inserted anew, each resolving its exercise through the same entry point
 * that exercise documents use. Errors are returned at once, after which earlier writes of the same
 * call may already be made, so undoing them rests with the caller's transaction. The order of
 * steps matters throughout: rows come before the links that point at them, and stale links go only
 * after the surviving ones have moved.
 */
#include "sync/domain/remote_fitness.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/detection.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/decoding.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/received_values.h"
#include "sync/domain/row_writes.h"
#include "sync/domain/unique_rules.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

time::Timestamp now() { return time::system_clock().now(); }

// Tells three outcomes apart: a query or mapping error, no row (an empty optional, which is a
// success), and the first row read into its model.
template <class Model, class Mapping>
DomainResult<std::optional<Model>> first_row(db::Connection& conn, const Mapping& mapping, std::string_view sql,
                                             const std::vector<db::SqlValue>& params) {
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return database(std::move(row).error());
  if (!*row) return std::optional<Model>();
  auto model = mapping.read(**row);
  if (!model) return database(std::move(model).error());
  return std::optional<Model>(std::move(*model));
}

// The query must take exactly one parameter and return its key under the column name "id"; a value
// that cannot be read as an integer ends the call with an error.
DomainResult<std::vector<std::int64_t>> ids_of(db::Connection& conn, std::string_view sql, std::int64_t key) {
  auto rows = db::query_rows(conn, sql, {db::SqlValue(key)});
  if (!rows) return database(std::move(rows).error());
  std::vector<std::int64_t> ids;
  for (const db::Row& row : *rows) {
    auto id = db::read_field<std::int64_t>(row, {}, "id");
    if (!id) return database(std::move(id).error());
    ids.push_back(*id);
  }
  return ids;
}

DomainResult<void> run(db::Connection& conn, std::string_view sql, const std::vector<db::SqlValue>& params) {
  if (auto done = db::execute_bound(conn, sql, params); !done) return database(std::move(done).error());
  return {};
}

std::vector<db::SqlValue> id_values(const std::vector<std::int64_t>& ids) {
  std::vector<db::SqlValue> values;
  values.reserve(ids.size());
  for (std::int64_t id : ids) values.emplace_back(id);
  return values;
}

// The sets of the session and the personal records they hold.
DomainResult<std::vector<std::int64_t>> delete_session_sets(db::Connection& conn, std::int64_t session_id) {
  auto set_ids = ids_of(conn, "SELECT id FROM workout_sets WHERE session_id = ?", session_id);
  // Returns both an error and an empty result as they are; with no ids the IN lists below would
  // have nothing to hold.
  if (!set_ids || set_ids->empty()) return set_ids;
  const std::string in = "(" + db::sql_placeholders(set_ids->size()) + ")";
  // Records are found through the set ids, so they go before the sets they refer to. The ids are
  // returned because the caller still needs them to clear links after the rows are gone.
  if (auto done = run(conn, "DELETE FROM personal_records WHERE set_id IN " + in, id_values(*set_ids)); !done) {
    return std::move(done).error();
  }
  if (auto done = run(conn, "DELETE FROM workout_sets WHERE id IN " + in, id_values(*set_ids)); !done) {
    return std::move(done).error();
  }
  return set_ids;
}

// ---- Exercises.

DomainResult<fitness::ExerciseCategory> category_of(const ExerciseDocument& e) {
  auto category = fitness::exercise_category_from_key(e.category);
  if (!category) return invalid();
  return *category;
}

// Finds the local row through the sync link, then either just names it (Reference) or brings it up
// to the document (Document). The returned id is that of the exercise row in both modes.
DomainResult<std::int64_t> apply_custom_exercise(const ExerciseDocument& e, db::Connection& conn,
                                                 std::string_view scope, std::int64_t user_id, std::int64_t revision,
                                                 ExerciseApplyMode mode) {
  if (!e.custom_sync_id) return invalid();
  auto link = find_link_for_object(conn, scope, *e.custom_sync_id, "exercise");
  if (!link) return std::move(link).error();
  std::optional<fitness::exercise::Model> row;
  if (*link) {
    // The link alone is not enough: the row must still exist, be custom and belong to this
    // account. Otherwise it counts as missing, and in Document mode a new row is inserted and the
    // link pointed at it.
    auto found = first_row<fitness::exercise::Model>(
        conn, fitness::exercise::kMapping,
        "SELECT * FROM exercises WHERE id = ? AND is_custom = 1 AND user_id = ? AND owner_key = ?",
        {db::SqlValue((*link)->local_id), db::SqlValue(user_id), db::SqlValue(std::string(scope))});
    if (!found) return std::move(found).error();
    row = std::move(*found);
  }
  if (mode == ExerciseApplyMode::Reference) {
    // A set may only name a custom exercise this device already has.
    if (!row) return invalid();
    return row->id;
  }
  // A revision already applied leaves the row alone. With 7 as the last synced revision, 7 and 5
  // return the present row, while 8 goes on to update it.
  if (row && revision <= (*link)->last_synced_revision) return row->id;
  auto category = category_of(e);
  if (!category) return std::move(category).error();
  fitness::exercise::Model exercise;
  if (row) {
    // Starting from the stored row keeps its id, owner and creation time; only the fields set
    // below are replaced.
    exercise = *row;
  } else {
    exercise.is_custom = true;
    exercise.user_id = user_id;
    exercise.owner_key = std::string(scope);
    exercise.created_at = now();
  }
  exercise.name = e.name;
  exercise.category = *category;
  exercise.equipment = e.equipment;
  exercise.catalog_id = std::nullopt;
  auto written = write_row(conn, fitness::exercise::kMapping, exercise, row ? RowWrite::Update : RowWrite::Insert);
  if (!written) return database(std::move(written).error());
  // The link is written after the row because it stores the row's id, which for an insert is known
  // only now.
  if (auto linked = record_synced_link(conn, *link, scope, "exercise", *written, *e.custom_sync_id, revision,
                                       record_digest(e));
      !linked) {
    return std::move(linked).error();
  }
  return *written;
}

// Maps an exercise named by catalog id to a local row, creating or correcting that row as needed.
// Where this device's catalog knows the id, its name and category win over the document's;
// otherwise the document's own values are used and the row belongs to the account. No sync link is
// written for either.
DomainResult<std::int64_t> apply_catalog_exercise(const ExerciseDocument& e, db::Connection& conn,
                                                  std::string_view scope, std::int64_t user_id) {
  if (!e.catalog_id) return invalid();
  const fitness::CatalogExercise* entry = fitness::catalog::catalog_exercise_by_id(*e.catalog_id);
  auto category = category_of(e);
  // Checked even when the catalog entry supplies the category, so an unknown category key is
  // refused in both cases.
  if (!category) return std::move(category).error();
  fitness::exercise::Model target;
  target.name = entry ? entry->name : e.name;
  target.category = entry ? entry->category : *category;
  // An entry without equipment does not erase what the document says; the document's value fills
  // the gap.
  target.equipment = entry && entry->equipment ? entry->equipment : e.equipment;
  target.catalog_id = e.catalog_id;

  // A known exercise is looked for among the rows without an owner, by catalog id or by name where
  // the row has no id yet. The sort expression is 0 for a row with an id and 1 for one without, so
  // a match by id beats a match by name. An unknown one is looked for only among the account's
  // rows.
  auto found = entry ? first_row<fitness::exercise::Model>(
                           conn, fitness::exercise::kMapping,
                           "SELECT * FROM exercises WHERE user_id IS NULL AND owner_key IS NULL AND "
                           "(catalog_id = ? OR (name = ? AND catalog_id IS NULL)) "
                           "ORDER BY catalog_id IS NULL, id LIMIT 1",
                           {db::SqlValue(*e.catalog_id), db::SqlValue(entry->name)})
                     : first_row<fitness::exercise::Model>(
                           conn, fitness::exercise::kMapping,
                           "SELECT * FROM exercises WHERE catalog_id = ? AND user_id = ? AND owner_key = ? "
                           "ORDER BY id LIMIT 1",
                           {db::SqlValue(*e.catalog_id), db::SqlValue(user_id), db::SqlValue(std::string(scope))});
  if (!found) return std::move(found).error();
  if (!*found) {
    target.is_custom = false;
    target.created_at = now();
    if (!entry) {
      target.user_id = user_id;
      target.owner_key = std::string(scope);
    }
    auto inserted = write_row(conn, fitness::exercise::kMapping, target, RowWrite::Insert);
    if (!inserted) return database(std::move(inserted).error());
    return *inserted;
  }
  fitness::exercise::Model row = std::move(**found);
  // The row is written only when one of these values differs, so repeated references from a
  // workout's sets cause no needless updates.
  if (row.name != target.name || row.catalog_id != target.catalog_id || row.category != target.category ||
      row.equipment != target.equipment) {
    row.name = target.name;
    row.catalog_id = target.catalog_id;
    row.category = target.category;
    row.equipment = target.equipment;
    if (auto updated = write_row(conn, fitness::exercise::kMapping, row, RowWrite::Update); !updated) {
      return database(std::move(updated).error());
    }
  }
  return row.id;
}

// ---- Workouts.

fitness::workout_set::Model set_row(const FitnessSetDocument& s, std::int64_t session_id, std::int64_t exercise_id) {
  // Filled by position, so a field added to the model needs its value at the same place here. The
  // leading 0 is only a placeholder for the id, as the row is yet to be inserted, and the constant
  // false is not taken from the document.
  return {0, session_id, exercise_id, s.set_number, s.block_index, s.block_label, s.round_number,
          s.sequence_number, s.reps, s.weight_kg, s.rpe, s.rir, s.tempo, s.duration_seconds, s.distance_meters,
          s.height_meters, s.pace_sec_per_km, s.speed_kmh, s.split_time_seconds, s.rest_seconds, s.heart_rate_avg,
          s.heart_rate_max, s.power_watts, s.calories, s.cadence_rpm, s.stroke_rate, s.stroke_count, s.swolf,
          s.rowing_spm, s.drag_factor, s.is_warmup, false, s.is_failed, s.notes, s.created_at};
}

// Inserts the document's sets that are not deleted, each with its link pointed at the new row; returns the
// sync ids of the sets written.
DomainResult<std::set<std::string>> insert_sets(db::Connection& conn, const WorkoutDocument& doc,
                                                std::int64_t session_id, std::string_view scope,
                                                std::int64_t user_id, std::int64_t revision) {
  std::set<std::string> seen;
  for (const FitnessSetDocument& s : doc.sets) {
    // A deleted set gets no row and stays out of the returned ids, which lets the caller remove
    // the link it had.
    if (s.deleted_at) continue;
    seen.insert(s.sync_id);
    // Reference mode keeps a set from creating or changing a custom exercise: if the exercise is
    // not here yet, the whole workout fails.
    auto exercise_id = apply_remote_exercise(s.exercise, conn, scope, user_id, revision, ExerciseApplyMode::Reference);
    if (!exercise_id) return std::move(exercise_id).error();
    auto inserted = write_row(conn, fitness::workout_set::kMapping, set_row(s, session_id, *exercise_id),
                              RowWrite::Insert);
    if (!inserted) return database(std::move(inserted).error());
    // Looked up by sync id, as the link may still hold the id of the set row deleted before;
    // recording it moves it to the new row.
    auto link = find_link_for_object(conn, scope, s.sync_id, "fitness_set");
    if (!link) return std::move(link).error();
    if (auto linked = record_synced_link(conn, *link, scope, "fitness_set", *inserted, s.sync_id, revision,
                                         record_digest(s));
        !linked) {
      return std::move(linked).error();
    }
  }
  return seen;
}

DomainResult<void> delete_workout(db::Connection& conn, const db::sync_entity_link::Model& link) {
  if (auto sets = delete_session_sets(conn, link.local_id); !sets) return std::move(sets).error();
  return run(conn, "DELETE FROM workout_sessions WHERE id = ?", {db::SqlValue(link.local_id)});
}

// The session row the document becomes, how it is written, and whether it let go of its note for another
// workout's.
struct PlannedSession {
  fitness::workout_session::Model session;
  RowWrite how = RowWrite::Insert;
  bool yielded = false;
  std::optional<std::string> unresolved_note;  // the note named and not received yet
};

// Plans the session row without writing it: resolves the note, settles which workout may hold it,
// and picks update or insert by whether the linked row still exists. A link whose row is gone
// therefore leads to an insert.
DomainResult<PlannedSession> session_row(db::Connection& conn, const WorkoutDocument& doc,
                                         const std::optional<db::sync_entity_link::Model>& link,
                                         std::string_view scope, std::string_view object_id, std::int64_t user_id) {
  auto resolved = resolve_local_id(conn, scope, "note", doc.note_sync_id);
  if (!resolved) return std::move(resolved).error();
  std::optional<fitness::workout_session::Model> stored;
  if (link) {
    auto read = rows::workout(conn, link->local_id);
    if (!read) return database(std::move(read).error());
    stored = std::move(*read);
  }
  // Two workouts may want the same note. The outcome holds the note id to store, and tells whether
  // this workout gave the note up, which the caller must later turn into a local change.
  auto note_id = settle_workout_note(conn, scope, user_id, stored ? std::optional(stored->id) : std::nullopt,
                                     object_id, *resolved);
  if (!note_id) return std::move(note_id).error();
  const auto sport = doc.sport_type ? fitness::sport_type_from_key(*doc.sport_type) : std::nullopt;
  fitness::workout_session::Model session;
  if (stored) {
    // An unknown sport is refused only for a stored workout, and an absent one keeps the stored
    // sport. A new workout becomes Mixed in both cases.
    if (doc.sport_type && !sport) return invalid();
    session.id = stored->id;
    session.sport_type = sport.value_or(stored->sport_type);
  } else {
    session.sport_type = sport.value_or(fitness::SportType::Mixed);
  }
  session.user_id = user_id;
  session.owner_key = std::string(scope);
  session.name = doc.name;
  session.note_id = note_id->value;
  session.workout_date = doc.occurred_local_date;
  session.timezone_id = doc.timezone_id;
  session.utc_offset_minutes = doc.utc_offset_minutes;
  session.started_at = doc.started_at;
  session.ended_at = doc.ended_at;
  session.duration_seconds = doc.duration_seconds;
  session.notes = doc.notes;
  session.created_at = doc.created_at;
  // The note's sync id is kept only when it did not resolve to a local note; a document that names
  // no note leaves this empty too.
  return PlannedSession{std::move(session), stored ? RowWrite::Update : RowWrite::Insert, note_id->yielded,
                        *resolved ? std::nullopt : doc.note_sync_id};
}

}  // namespace

// Validation comes before the split, so the custom and the catalog path both start from a checked
// document. The revision and mode matter only to custom exercises.
DomainResult<std::int64_t> apply_remote_exercise(const ExerciseDocument& exercise, db::Connection& conn,
                                                 std::string_view scope, std::int64_t user_id,
                                                 std::int64_t revision, ExerciseApplyMode mode) {
  if (auto checked = validate_exercise_document(exercise); !checked) return std::move(checked).error();
  if (exercise.is_custom) return apply_custom_exercise(exercise, conn, scope, user_id, revision, mode);
  return apply_catalog_exercise(exercise, conn, scope, user_id);
}

// Applies a deletion or a document for one workout. For a document the session is written first,
// since its id is needed by the sets, the note reference and the link; the workout's own link is
// recorded after all of them.
DomainResult<void> apply_remote_workout(const std::optional<WorkoutDocument>& doc,
                                        const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                        std::string_view scope, const SyncHeader& header,
                                        std::string_view plaintext_digest, std::int64_t user_id) {
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  if (auto kind = require_link_kind(link, "workout"); !kind) return kind;
  if (header.deleted) {
    // A deletion of a workout never seen here has nothing to remove and leaves no link behind.
    if (!link) return {};
    if (auto deleted = delete_workout(conn, *link); !deleted) return deleted;
    // The link outlives the deleted rows, so that the deletion's revision and digest stay on
    // record.
    return record_synced_link(conn, link, scope, "workout", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  auto planned = session_row(conn, *doc, link, scope, header.object_id, user_id);
  if (!planned) return std::move(planned).error();
  auto session_id = write_row(conn, fitness::workout_session::kMapping, planned->session, planned->how);
  if (!session_id) return database(std::move(session_id).error());
  // Personal records are derived: every record of the account goes until the rebuild.
  if (auto cleared = run(conn, "DELETE FROM personal_records WHERE user_id = ? AND owner_key = ?",
                         {db::SqlValue(user_id), db::SqlValue(std::string(scope))});
      !cleared) {
    return cleared;
  }
  std::vector<std::int64_t> old_set_ids;
  if (planned->how == RowWrite::Update) {
    // Only an update can have old sets. Their ids are kept, as their links are cleared further
    // down.
    auto removed = delete_session_sets(conn, *session_id);
    if (!removed) return std::move(removed).error();
    old_set_ids = std::move(*removed);
  }
  auto seen = insert_sets(conn, *doc, *session_id, scope, user_id, *revision);
  if (!seen) return std::move(seen).error();
  // Needs the session's id, so it follows the write; it is passed the note not received yet, or
  // nothing when there is none.
  if (auto kept = keep_reference(conn, scope, Reference::WorkoutNote, *session_id, planned->unresolved_note); !kept) {
    return kept;
  }
  // Runs after the inserts, when the links of surviving sets already point at new rows. Example:
  // rows 11 and 12 held sets a and b, and the document has only a, now in row 20; b's link to 12
  // goes. Passing the ids seen also protects a's link if the database gives its new row the freed
  // id 11.
  auto stale = db::LocalSyncRepository().delete_links_of_local_ids_on(conn, scope, "fitness_set", old_set_ids, *seen);
  if (!stale) return database(std::move(stale).error());
  if (auto linked = record_synced_link(conn, link, scope, "workout", *session_id, header.object_id, *revision,
                                       plaintext_digest);
      !linked || !planned->yielded) {
    return linked;
  }
  // The stored workout now differs from the received document, as it gave up the note. Marking it
  // after the link is recorded as synced makes that difference count as a change of this device's.
  return mark_local_edit(conn, scope, "workout", *session_id);
}

// Applies a deletion or a document for one custom exercise that travels by itself, and records the
// link in both cases unless a deletion finds no link.
DomainResult<void> apply_remote_exercise_document(const std::optional<ExerciseDocument>& doc,
                                                  const std::optional<db::sync_entity_link::Model>& link,
                                                  db::Connection& conn, std::string_view scope,
                                                  const SyncHeader& header, std::string_view plaintext_digest,
                                                  std::int64_t user_id) {
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  if (auto kind = require_link_kind(link, "exercise"); !kind) return kind;
  if (header.deleted) {
    if (!link) return {};
    // One set is enough to know the exercise is in use. Its row then stays, so that no set loses
    // its exercise, while the link still records the deletion.
    auto users = ids_of(conn, "SELECT id FROM workout_sets WHERE exercise_id = ? LIMIT 1", link->local_id);
    if (!users) return std::move(users).error();
    if (users->empty()) {
      if (auto removed = run(conn, "DELETE FROM exercises WHERE id = ?", {db::SqlValue(link->local_id)}); !removed) {
        return removed;
      }
    }
    return record_synced_link(conn, link, scope, "exercise", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  // Document mode, unlike the sets' references, may insert the exercise or overwrite its fields.
  auto id = apply_remote_exercise(*doc, conn, scope, user_id, *revision, ExerciseApplyMode::Document);
  if (!id) return std::move(id).error();
  // Applying may have created the link; the link is read again so that it is updated, not made twice.
  auto current = find_link_for_object(conn, scope, header.object_id, "exercise");
  if (!current) return std::move(current).error();
  // Applying records the digest of the decoded document; this replaces it with the digest of the
  // received plaintext.
  return record_synced_link(conn, *current, scope, "exercise", *id, header.object_id, *revision, plaintext_digest);
}

}  // namespace orlix::sync::domain
