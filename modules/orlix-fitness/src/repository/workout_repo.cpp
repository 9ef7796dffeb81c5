/*
 * Builds the SQL for workout sessions and their sets, runs it through the repo helpers, and turns
 * rows into records with the two mappings. Queries scoped to an owner start their parameters with
 * owner_params, and anything bound afterwards must follow the order of the placeholders in the
 * text. Windowed queries share append_session_filters, which takes its date condition from
 * workout_window_condition, and sort by WORKOUT_DATE_SQL. Single-record reads give an empty
 * optional when nothing matches; require_active_session and update_set turn that into a specific
 * error. Failed statements and unreadable rows come back as FitnessError::Database.
 */
#include "orlix/fitness/repository/workout_repo.h"

#include <string>
#include <utility>

#include "orlix/db/stored_date_time.h"
#include "repository/repo_rows.h"

namespace orlix::fitness::workout_repo {

// The calendar day of a session, as an SQL expression. A stored workout_date wins; otherwise the
// day is derived from started_at, shifted by the session's own offset, or by the process time zone
// when the offset is NULL. A start at 23:30 with offset 120 becomes '+120 minutes' and lands on
// the next day; a start at 03:00 with offset -300 lands on the previous one. The columns are
// qualified, so the query must use workout_sessions under its own name, without an alias.
const std::string_view WORKOUT_DATE_SQL = R"sql(COALESCE(
    workout_sessions.workout_date,
    CASE
        WHEN workout_sessions.utc_offset_minutes IS NULL
            THEN date(workout_sessions.started_at, 'localtime')
        ELSE date(
            workout_sessions.started_at,
            printf('%+d minutes', workout_sessions.utc_offset_minutes)
        )
    END
))sql";

namespace {

using db::SqlValue;

// Holds two placeholders, user first and owner key second, the same order in which owner_params
// returns the values. Swapping one means swapping the other.
constexpr std::string_view kOwnerScope = "workout_sessions.user_id = ? AND workout_sessions.owner_key = ?";

std::vector<SqlValue> owner_params(std::int64_t user_id, std::string_view owner_key) {
  return {SqlValue(user_id), SqlValue(std::string(owner_key))};
}

// " WHERE" with the owner scope, then the sport and the window of `query` when given.
void append_session_filters(std::string& sql, std::vector<SqlValue>& params, const SessionWindowQuery& query) {
  // The scope's placeholders come first in the finished text, so `params` must arrive holding just
  // the two owner values. With a sport and a window the list grows to 2 + 1 + 4 = 7 values, and a
  // LIMIT value added by the caller becomes the eighth.
  sql.append(" WHERE ").append(kOwnerScope);
  if (query.sport_type) {
    sql.append(" AND workout_sessions.sport_type = ?");
    params.emplace_back(std::string(db::enum_text(*query.sport_type)));
  }
  if (query.window) {
    // Text and values are taken from the same Condition, so its four placeholders and four
    // parameters stay matched even if the window's SQL changes.
    db::Condition window = workout_window_condition(*query.window);
    sql.append(" AND ").append(window.sql);
    params.insert(params.end(), window.params.begin(), window.params.end());
  }
}

// Maps a new set onto a full table record. The designated initialisers have to stay in the
// declaration order of workout_set::Model, and a member left out here would silently take its
// default. The id of 0 is a filler that add_set removes, and is_pr starts false whatever the
// caller supplied, as it isn't read from the input.
workout_set::Model row_of(const NewWorkoutSet& s, time::Timestamp created_at) {
  return workout_set::Model{
      .id = 0,
      .session_id = s.session_id,
      .exercise_id = s.exercise_id,
      .set_number = s.set_number,
      .block_index = s.block_index,
      .block_label = s.block_label,
      .round_number = s.round_number,
      .sequence_number = s.sequence_number,
      .reps = s.reps,
      .weight_kg = s.weight_kg,
      .rpe = s.rpe,
      .rir = s.rir,
      .tempo = s.tempo,
      .duration_seconds = s.duration_seconds,
      .distance_meters = s.distance_meters,
      .height_meters = s.height_meters,
      .pace_sec_per_km = s.pace_sec_per_km,
      .speed_kmh = s.speed_kmh,
      .split_time_seconds = s.split_time_seconds,
      .rest_seconds = s.rest_seconds,
      .heart_rate_avg = s.heart_rate_avg,
      .heart_rate_max = s.heart_rate_max,
      .power_watts = s.power_watts,
      .calories = s.calories,
      .cadence_rpm = s.cadence_rpm,
      .stroke_rate = s.stroke_rate,
      .stroke_count = s.stroke_count,
      .swolf = s.swolf,
      .rowing_spm = s.rowing_spm,
      .drag_factor = s.drag_factor,
      .is_warmup = s.is_warmup,
      .is_pr = false,
      .is_failed = s.is_failed,
      .notes = s.notes,
      .created_at = created_at,
  };
}

}  // namespace

FitnessResult<std::optional<workout_set::Model>> find_set(db::Connection& conn, std::int64_t set_id) {
  return repo::select_first(conn, workout_set::kMapping, "SELECT * FROM workout_sets WHERE id = ? LIMIT 1",
                            {SqlValue(set_id)});
}

FitnessResult<std::optional<workout_session::Model>> get_session(db::Connection& conn, std::int64_t session_id) {
  return repo::select_first(conn, workout_session::kMapping, "SELECT * FROM workout_sessions WHERE id = ? LIMIT 1",
                            {SqlValue(session_id)});
}

// Sets come back in the order they were recorded, by created_at, not by set_number as in
// list_sets_for_sessions.
FitnessResult<std::vector<workout_set::Model>> list_sets(db::Connection& conn, std::int64_t session_id) {
  return repo::select_all(conn, workout_set::kMapping,
                          "SELECT * FROM workout_sets WHERE session_id = ? ORDER BY created_at ASC",
                          {SqlValue(session_id)});
}

// Ids without a row are skipped without an error, and the result isn't in the order of `set_ids`,
// since the statements have no ORDER BY. An id repeated within one slice yields one set; repeated
// across two slices it yields two. Empty input runs no statement.
FitnessResult<std::vector<workout_set::Model>> list_sets_by_ids(db::Connection& conn,
                                                                std::span<const std::int64_t> set_ids) {
  std::vector<workout_set::Model> sets;
  for (std::size_t start = 0; start < set_ids.size(); start += repo::kIdsPerStatement) {
    // The last slice is cut to what remains: 25000 ids run as 10000, 10000 and 5000, the last from
    // start 20000.
    const auto slice = set_ids.subspan(start, std::min(repo::kIdsPerStatement, set_ids.size() - start));
    const std::string sql = "SELECT * FROM workout_sets WHERE id IN (" + db::sql_placeholders(slice.size()) + ")";
    auto part = repo::select_all(conn, workout_set::kMapping, sql, repo::id_values(slice));
    // A failing slice drops the sets already collected, so the caller gets the complete list or an
    // error.
    if (!part) return std::move(part).error();
    for (auto& set : *part) sets.push_back(std::move(set));
  }
  return sets;
}

// Sorts by the stored workout_date column rather than the derived day. SQLite treats NULL as
// smallest, so in this descending order sessions without a stored date come after all dated ones.
FitnessResult<std::vector<workout_session::Model>> list_sessions(db::Connection& conn, std::int64_t user_id,
                                                                 std::string_view owner_key, std::uint64_t limit) {
  auto params = owner_params(user_id, owner_key);
  params.push_back(db::sql_row_limit(limit));
  return repo::select_all(conn, workout_session::kMapping,
                          std::string("SELECT * FROM workout_sessions WHERE ") + std::string(kOwnerScope) +
                              " ORDER BY workout_sessions.workout_date DESC, workout_sessions.started_at DESC"
                              " LIMIT ?",
                          params);
}

// Active means ended_at is NULL, the same test require_active_session makes. If several sessions
// are open, the one started last is returned.
FitnessResult<std::optional<workout_session::Model>> get_active_session(db::Connection& conn, std::int64_t user_id,
                                                                        std::string_view owner_key) {
  return repo::select_first(conn, workout_session::kMapping,
                            std::string("SELECT * FROM workout_sessions WHERE ") + std::string(kOwnerScope) +
                                " AND workout_sessions.ended_at IS NULL"
                                " ORDER BY workout_sessions.started_at DESC LIMIT 1",
                            owner_params(user_id, owner_key));
}

// More than one session may carry the same note; this picks the one started last, while
// delete_sessions_for_note removes them all.
FitnessResult<std::optional<workout_session::Model>> get_session_by_note(db::Connection& conn,
                                                                         std::int64_t user_id,
                                                                         std::string_view owner_key,
                                                                         std::int64_t note_id) {
  auto params = owner_params(user_id, owner_key);
  params.emplace_back(note_id);
  return repo::select_first(conn, workout_session::kMapping,
                            std::string("SELECT * FROM workout_sessions WHERE ") + std::string(kOwnerScope) +
                                " AND workout_sessions.note_id = ?"
                                " ORDER BY workout_sessions.started_at DESC LIMIT 1",
                            params);
}

FitnessResult<std::optional<workout_session::Model>> find_session_in_window(db::Connection& conn,
                                                                            std::int64_t user_id,
                                                                            std::string_view owner_key,
                                                                            const SessionWindowQuery& query,
                                                                            bool require_sets) {
  // The inner join drops sessions that have no sets, but repeats a session once per set: three
  // sets give three equal rows, which DISTINCT folds into one. Selecting only workout_sessions.*
  // keeps the sets' own id column out of the row being mapped.
  std::string sql = require_sets ? "SELECT DISTINCT workout_sessions.* FROM workout_sessions"
                                   " INNER JOIN workout_sets ON workout_sets.session_id = workout_sessions.id"
                                 : "SELECT workout_sessions.* FROM workout_sessions";
  auto params = owner_params(user_id, owner_key);
  append_session_filters(sql, params, query);
  sql.append(" ORDER BY ").append(WORKOUT_DATE_SQL).append(" DESC, workout_sessions.started_at DESC LIMIT 1");
  return repo::select_first(conn, workout_session::kMapping, sql, params);
}

// Oldest first, the reverse of find_session_in_window, so when the limit cuts the list it is the
// latest sessions that are left out.
FitnessResult<std::vector<workout_session::Model>> list_sessions_in_window(db::Connection& conn,
                                                                           std::int64_t user_id,
                                                                           std::string_view owner_key,
                                                                           const SessionWindowQuery& query,
                                                                           std::uint64_t limit) {
  std::string sql = "SELECT workout_sessions.* FROM workout_sessions";
  auto params = owner_params(user_id, owner_key);
  append_session_filters(sql, params, query);
  sql.append(" ORDER BY ").append(WORKOUT_DATE_SQL).append(" ASC, workout_sessions.started_at ASC LIMIT ?");
  params.push_back(db::sql_row_limit(limit));
  return repo::select_all(conn, workout_session::kMapping, sql, params);
}

// The join exists for the owner scope: ids of sessions belonging to someone else contribute no
// sets and raise no error. Rows are grouped by session id, so a limit can end the list partway
// through a session.
FitnessResult<std::vector<workout_set::Model>> list_sets_for_sessions(db::Connection& conn, std::int64_t user_id,
                                                                      std::string_view owner_key,
                                                                      std::span<const std::int64_t> session_ids,
                                                                      std::uint64_t limit) {
  if (session_ids.empty()) return std::vector<workout_set::Model>();
  // The row limit applies to the whole list, so the ids are bound in one statement.
  auto params = owner_params(user_id, owner_key);
  for (auto& id : repo::id_values(session_ids)) params.push_back(std::move(id));
  // Must be pushed last, after the ids, because LIMIT holds the final placeholder. Three sessions
  // bind 2 + 3 + 1 = 6 values; with SQLite's limit of 32766 that leaves room for 32763 ids in one
  // call.
  params.push_back(db::sql_row_limit(limit));
  const std::string sql =
      std::string("SELECT workout_sets.* FROM workout_sets"
                  " INNER JOIN workout_sessions ON workout_sessions.id = workout_sets.session_id WHERE ") +
      std::string(kOwnerScope) + " AND workout_sets.session_id IN (" + db::sql_placeholders(session_ids.size()) +
      ") ORDER BY workout_sets.session_id ASC, workout_sets.set_number ASC LIMIT ?";
  return repo::select_all(conn, workout_set::kMapping, sql, params);
}

// Three outcomes besides success: the lookup's own error, not found, and already ended. The result
// wraps an optional, so the first check is for a failed query and the second for a missing row.
FitnessStatus require_active_session(db::Connection& conn, std::int64_t session_id) {
  auto session = get_session(conn, session_id);
  if (!session) return std::move(session).error();
  if (!*session) return FitnessError::session_not_found(session_id);
  if ((*session)->ended_at) return FitnessError::session_already_ended();
  return std::monostate{};
}

FitnessResult<workout_set::Model> add_set(db::Connection& conn, const NewWorkoutSet& set, const time::Clock& clock) {
  auto changes = workout_set::kMapping.change_set_of(row_of(set, clock.now()));
  // Without this the filler 0 from row_of would be written as the id.
  changes.take("id");  // assigned by the database
  auto stored = workout_set::kMapping.insert(conn, changes);
  if (!stored) return FitnessError::database(stored.error());
  return std::move(*stored);
}

// Reads the stored row, overlays six columns and writes it back through the mapping, so fields
// outside those six, such as is_pr, notes and created_at, keep the values just read. The six are
// set without testing whether the caller meant to change them, so `changes` has to carry the
// wanted value for each.
FitnessResult<workout_set::Model> update_set(db::Connection& conn, std::int64_t set_id,
                                             const WorkoutSetChanges& changes) {
  auto stored = find_set(conn, set_id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return FitnessError::set_not_found(set_id);
  auto update = workout_set::kMapping.change_set_of(**stored);
  update.set("reps", changes.reps);
  update.set("weight_kg", changes.weight_kg);
  update.set("rpe", changes.rpe);
  update.set("duration_seconds", changes.duration_seconds);
  update.set("distance_meters", changes.distance_meters);
  update.set("is_warmup", changes.is_warmup);
  auto updated = workout_set::kMapping.update(conn, update);
  if (!updated) return FitnessError::database(updated.error());
  return std::move(*updated);
}

// Works child to parent for each session: personal records, then sets, then the session itself.
// The count returned is of sessions, not of rows, and is 0 when the note has none. The first error
// ends the loop with the earlier deletes already executed; no transaction is opened here.
FitnessResult<std::uint64_t> delete_sessions_for_note(db::Connection& conn, std::int64_t user_id,
                                                      std::string_view owner_key, std::int64_t note_id) {
  auto params = owner_params(user_id, owner_key);
  params.emplace_back(note_id);
  auto sessions = repo::fetch_rows(conn,
                                   std::string("SELECT workout_sessions.id FROM workout_sessions WHERE ") +
                                       std::string(kOwnerScope) + " AND workout_sessions.note_id = ?",
                                   params);
  if (!sessions) return std::move(sessions).error();
  std::uint64_t deleted = 0;
  for (const auto& row : *sessions) {
    auto session_id = db::read_field<std::int64_t>(row, {}, "id");
    if (!session_id) return FitnessError::database(session_id.error());
    auto set_rows = repo::fetch_rows(conn, "SELECT id FROM workout_sets WHERE session_id = ?", {SqlValue(*session_id)});
    if (!set_rows) return std::move(set_rows).error();
    if (!set_rows->empty()) {
      // Has to run before the sets are deleted, because the subquery finds the records through
      // workout_sets and would match nothing afterwards.
      auto removed = repo::run_statement(conn,
                                   "DELETE FROM personal_records WHERE set_id IN"
                                   " (SELECT id FROM workout_sets WHERE session_id = ?)",
                                   {SqlValue(*session_id)});
      if (!removed) return std::move(removed).error();
    }
    auto sets_removed = repo::run_statement(conn, "DELETE FROM workout_sets WHERE session_id = ?", {SqlValue(*session_id)});
    if (!sets_removed) return std::move(sets_removed).error();
    auto session_removed = repo::run_statement(conn, "DELETE FROM workout_sessions WHERE id = ?", {SqlValue(*session_id)});
    if (!session_removed) return std::move(session_removed).error();
    ++deleted;
  }
  return deleted;
}

// Dated sessions are compared by day, undated ones by start time against the UTC bounds; both
// ranges include their ends. The comparisons are on text, so the bounds are formatted the way the
// columns are stored. The outermost parentheses matter: AND binds tighter than OR, so without them
// the undated branch would escape the owner and sport filters placed before it.
db::Condition workout_window_condition(const WorkoutWindow& window) {
  return db::Condition{
      "((workout_sessions.workout_date IS NOT NULL AND workout_sessions.workout_date >= ?"
      " AND workout_sessions.workout_date <= ?)"
      " OR (workout_sessions.workout_date IS NULL AND workout_sessions.started_at >= ?"
      " AND workout_sessions.started_at <= ?))",
      {SqlValue(time::format_date(window.start_date)), SqlValue(time::format_date(window.end_date)),
       SqlValue(db::format_stored_date_time(window.start_utc)), SqlValue(db::format_stored_date_time(window.end_utc))},
  };
}

}  // namespace orlix::fitness::workout_repo
