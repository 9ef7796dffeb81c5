/*
 * Rebuilds personal records from the stored workout sets and answers queries on them. A rebuild
 * reads the sets in scope in chronological order, deletes the old records for that scope, clears
 * the is_pr flags and then replays the sets, inserting a record each time a candidate beats the
 * best value so far. The table therefore holds the progression of records, not just the current
 * best. The replay and the best-record query share one rule for which record types improve
 * downwards, so they agree on what "best" means.
 */
#include "orlix/fitness/repository/pr_repo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "orlix/fitness/workout_session.h"
#include "repository/repo_rows.h"

namespace orlix::fitness::pr_repo {

std::mutex PR_MUTATION_LOCK;

namespace {

using db::SqlValue;

bool is_strength(ExerciseCategory c) {
  switch (c) {
    case ExerciseCategory::Chest:
    case ExerciseCategory::Back:
    case ExerciseCategory::Shoulders:
    case ExerciseCategory::Arms:
    case ExerciseCategory::Legs:
    case ExerciseCategory::Core:
    case ExerciseCategory::Glutes: return true;
    default: return false;
  }
}

bool is_timed(ExerciseCategory c) { return c == ExerciseCategory::Crossfit || c == ExerciseCategory::Hyrox; }

// An empty optional, zero, a negative number and NaN all fail this test, but infinity passes,
// which is why recalculate_records also checks that values are finite.
template <class T>
bool positive(const std::optional<T>& v) {
  return v.has_value() && *v > 0;
}

// One statement per slice of ids: "<prefix> (?, ?, ...)".
FitnessStatus execute_for_ids(db::Connection& conn, std::string_view prefix, std::span<const std::int64_t> ids) {
  // An empty list runs no statement and succeeds. A failing slice ends the loop, with the earlier
  // slices already executed.
  for (std::size_t start = 0; start < ids.size(); start += repo::kIdsPerStatement) {
    const auto slice = ids.subspan(start, std::min(repo::kIdsPerStatement, ids.size() - start));
    auto done = repo::run_statement(conn, std::string(prefix) + "(" + db::sql_placeholders(slice.size()) + ")",
                              repo::id_values(slice));
    if (!done) return std::move(done).error();
  }
  return std::monostate{};
}

// " AND <column> IN (?, ...)" with the ids appended to `params`; nothing when no list is given.
void append_id_filter(std::string& sql, std::vector<SqlValue>& params, std::string_view column,
                      std::optional<std::span<const std::int64_t>> ids) {
  if (!ids) return;
  sql.append(" AND ").append(column).append(" IN (").append(db::sql_placeholders(ids->size())).append(")");
  for (auto& v : repo::id_values(*ids)) params.push_back(std::move(v));
}

struct ScopedSet {
  workout_set::Model set;
  std::optional<workout_session::Model> session;  // none when the set's session row is missing
};

// The prefixes keep the two tables' columns apart in one result row, as both have an id. Each
// mapping has to be read back with the prefix it was selected with. The ascending order matters to
// recalculate_records, which treats every set as performed after the ones before it.
FitnessResult<std::vector<ScopedSet>> read_scope_sets(db::Connection& conn, std::int64_t user_id,
                                                      std::optional<std::string_view> owner_key,
                                                      std::optional<std::span<const std::int64_t>> exercise_ids) {
  std::string sql = "SELECT " + repo::prefixed_columns(workout_set::kMapping, "A_") + ", " +
                    repo::prefixed_columns(workout_session::kMapping, "B_") +
                    " FROM workout_sets LEFT JOIN workout_sessions ON workout_sets.session_id = workout_sessions.id"
                    " WHERE workout_sessions.user_id = ?";
  std::vector<SqlValue> params{SqlValue(user_id)};
  if (owner_key) {
    sql.append(" AND workout_sessions.owner_key = ?");
    params.emplace_back(std::string(*owner_key));
  }
  append_id_filter(sql, params, "workout_sets.exercise_id", exercise_ids);
  // The set id last only settles sets stored in the same instant.
  sql.append(" ORDER BY workout_sessions.workout_date ASC, workout_sessions.started_at ASC,"
             " workout_sets.created_at ASC, workout_sets.id ASC");
  auto rows = repo::fetch_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<ScopedSet> sets;
  sets.reserve(rows->size());
  for (const auto& row : *rows) {
    auto set = workout_set::kMapping.read(row, "A_");
    if (!set) return FitnessError::database(set.error());
    ScopedSet scoped{std::move(*set), std::nullopt};
    const db::SqlValue* session_id = row.find("B_id");
    // A null session id means the join found no session, so the session columns are not parsed and
    // the field stays empty.
    if (session_id != nullptr && !session_id->is_null()) {
      auto session = workout_session::kMapping.read(row, "B_");
      if (!session) return FitnessError::database(session.error());
      scoped.session = std::move(*session);
    }
    sets.push_back(std::move(scoped));
  }
  return sets;
}

FitnessResult<std::unordered_map<std::int64_t, ExerciseCategory>> read_categories(
    db::Connection& conn, std::optional<std::span<const std::int64_t>> exercise_ids) {
  // The always-true condition gives append_id_filter a WHERE clause to extend with its leading
  // AND; with no id list, every exercise is read.
  std::string sql = "SELECT id, category FROM exercises WHERE 1 = 1";
  std::vector<SqlValue> params;
  append_id_filter(sql, params, "exercises.id", exercise_ids);
  auto rows = repo::fetch_rows(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::unordered_map<std::int64_t, ExerciseCategory> categories;
  for (const auto& row : *rows) {
    auto id = db::read_field<std::int64_t>(row, {}, "id");
    if (!id) return FitnessError::database(id.error());
    auto category = db::read_field<ExerciseCategory>(row, {}, "category");
    if (!category) return FitnessError::database(category.error());
    categories[*id] = *category;
  }
  return categories;
}

// A workout date has no time of day, so noon UTC is used. That keeps the calendar day unchanged
// when the instant is shown at an offset of less than twelve hours. Without a date, the session's
// start is used.
time::Timestamp achieved_at(const workout_session::Model& session) {
  if (session.workout_date) return std::chrono::sys_days(*session.workout_date) + std::chrono::hours(12);
  return session.started_at;
}

}  // namespace

// Decides both the comparison during a rebuild and the sort direction in best_record. A new record
// type where less is better must be added here, or both would favour the larger value.
bool lower_is_better(RecordType type) { return type == RecordType::FastestTime || type == RecordType::BestPace; }

// One set can yield several candidates, whether or not they beat anything; comparison is left to
// the caller. A strength set of 8 reps at 60 kg gives Weight 60 and OneRm 76, since 8 / 30 + 1 is
// about 1.267.
std::vector<RecordCandidate> record_candidates(const workout_set::Model& set, ExerciseCategory category) {
  std::vector<RecordCandidate> out;
  if (positive(set.weight_kg)) {
    // Reps count as a record only for sets without a positive weight, so 20 light reps don't
    // compete with bodyweight sets.
    out.push_back({RecordType::Weight, *set.weight_kg});
  } else if (positive(set.reps)) {
    out.push_back({RecordType::Reps, static_cast<float>(*set.reps)});
  }
  // A single rep is left out because the formula would put it above the weight actually lifted:
  // 100 kg would become about 103.3.
  if (is_strength(category) && set.reps && *set.reps >= 2 && *set.reps <= 10 && positive(set.weight_kg)) {
    out.push_back({RecordType::OneRm, (static_cast<float>(*set.reps) / 30.0F + 1.0F) * *set.weight_kg});
  }
  if (positive(set.distance_meters)) {
    out.push_back({RecordType::LongestDistance, *set.distance_meters});
    const float kilometres = *set.distance_meters / 1000.0F;
    // Pace is in seconds per kilometre: 1500 s over 5000 m gives 300. A tiny positive distance can
    // round to zero when divided by 1000, hence the second check before the division.
    if (positive(set.duration_seconds) && kilometres > 0) {
      out.push_back({RecordType::BestPace, static_cast<float>(*set.duration_seconds) / kilometres});
    }
  } else if (positive(set.duration_seconds) && is_timed(category)) {
    out.push_back({RecordType::FastestTime, static_cast<float>(*set.duration_seconds)});
  }
  return out;
}

// No id list means all of the user's exercises, while an empty list means none and changes
// nothing. Likewise, without an owner key the rebuild covers the user's sets and records under
// every key.
FitnessResult<std::uint32_t> recalculate_records(db::Connection& conn, std::int64_t user_id,
                                                 std::optional<std::string_view> owner_key,
                                                 std::optional<std::span<const std::int64_t>> exercise_ids,
                                                 const time::Clock& clock) {
  if (exercise_ids && exercise_ids->empty()) return 0U;

  // Both reads come before the delete, so a failed read returns with the existing records
  // untouched.
  auto sets = read_scope_sets(conn, user_id, owner_key, exercise_ids);
  if (!sets) return std::move(sets).error();
  auto categories = read_categories(conn, exercise_ids);
  if (!categories) return std::move(categories).error();

  std::string remove = "DELETE FROM personal_records WHERE user_id = ?";
  std::vector<SqlValue> remove_params{SqlValue(user_id)};
  if (owner_key) {
    remove.append(" AND owner_key = ?");
    remove_params.emplace_back(std::string(*owner_key));
  }
  // The delete has to use the same user, owner and exercise limits as the read of the sets. If it
  // were wider, records would vanish without being rebuilt; if narrower, old ones would remain
  // beside the new.
  append_id_filter(remove, remove_params, "exercise_id", exercise_ids);
  if (auto removed = repo::run_statement(conn, remove, remove_params); !removed) return std::move(removed).error();

  if (!sets->empty()) {
    std::vector<std::int64_t> all_ids;
    all_ids.reserve(sets->size());
    // Includes warm-up and failed sets, which the replay skips, so a flag left on a set that was
    // later marked as one of these is cleared too.
    for (const auto& s : *sets) all_ids.push_back(s.set.id);
    auto reset = execute_for_ids(conn, "UPDATE workout_sets SET is_pr = 0 WHERE id IN ", all_ids);
    if (!reset) return std::move(reset).error();
  }

  // Holds the best value so far per exercise and record type. It starts empty, so the first valid
  // candidate for a key always becomes a record, with no previous value or improvement.
  std::map<std::pair<std::int64_t, RecordType>, float> best;
  std::vector<std::int64_t> record_sets;
  for (const auto& [set, session] : *sets) {
    if (!session || set.is_warmup || set.is_failed) continue;
    const time::Timestamp achieved = achieved_at(*session);
    const auto category_it = categories->find(set.exercise_id);
    // A set whose exercise has no row is treated as Other, which still allows weight, reps,
    // distance and pace records but neither OneRm nor FastestTime.
    const ExerciseCategory category = category_it == categories->end() ? ExerciseCategory::Other : category_it->second;
    bool set_holds_record = false;
    for (const RecordCandidate& candidate : record_candidates(set, category)) {
      if (!std::isfinite(candidate.value) || candidate.value <= 0) continue;
      const auto key = std::make_pair(set.exercise_id, candidate.record_type);
      const auto previous = best.find(key);
      std::optional<float> previous_value;
      std::optional<float> improvement;
      if (previous != best.end()) {
        const float prior = previous->second;
        const bool lower = lower_is_better(candidate.record_type);
        // Equalling the best is not a record, so a repeated 100 kg lift adds no row and the
        // earlier set keeps the credit.
        if (lower ? !(candidate.value < prior) : !(candidate.value > prior)) continue;
        previous_value = prior;
        if (prior > 0) {
          // The percentage is positive in both directions: 100 kg to 105 kg gives 5, and a pace of
          // 300 down to 285 also gives 5.
          improvement = lower ? (prior - candidate.value) / prior * 100.0F : (candidate.value - prior) / prior * 100.0F;
        }
      }
      personal_record::Model record{
          .id = 0,
          .user_id = user_id,
          .owner_key = owner_key ? std::optional<std::string>(*owner_key) : std::nullopt,
          .exercise_id = set.exercise_id,
          .record_type = candidate.record_type,
          .value = candidate.value,
          .reps = set.reps,
          .weight_kg = set.weight_kg,
          .set_id = set.id,
          .previous_value = previous_value,
          .improvement_percent = improvement,
          .achieved_at = achieved,
          .created_at = clock.now(),
      };
      auto changes = personal_record::kMapping.change_set_of(record);
      // The zero id is only a filler for the struct; taking it out keeps it from being inserted as
      // the row's key.
      changes.take("id");
      if (auto stored = personal_record::kMapping.insert(conn, changes); !stored) {
        return FitnessError::database(stored.error());
      }
      // Updated only after the insert succeeded, so the next set is measured against a stored
      // record.
      best[key] = candidate.value;
      set_holds_record = true;
    }
    // Added once per set, however many record types it broke, so the returned total counts sets
    // and can be lower than the number of rows inserted.
    if (set_holds_record) record_sets.push_back(set.id);
  }

  if (!record_sets.empty()) {
    auto marked = execute_for_ids(conn, "UPDATE workout_sets SET is_pr = 1 WHERE id IN ", record_sets);
    if (!marked) return std::move(marked).error();
  }
  return static_cast<std::uint32_t>(record_sets.size());
}

FitnessResult<std::uint32_t> recalculate_for_exercises(db::Connection& conn, std::int64_t user_id,
                                                       std::optional<std::string_view> owner_key,
                                                       std::span<const std::int64_t> exercise_ids,
                                                       const time::Clock& clock) {
  // Drops ids that are not positive, then sorts so that unique, which removes only adjacent
  // repeats, catches all duplicates: 7, 0, 3, 7 becomes 3, 7. If nothing is left, it returns 0
  // without touching the database.
  std::vector<std::int64_t> ids;
  for (std::int64_t id : exercise_ids) {
    if (id > 0) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.empty()) return 0U;
  return recalculate_records(conn, user_id, owner_key, std::span<const std::int64_t>(ids), clock);
}

FitnessResult<std::vector<personal_record::Model>> list_recent(db::Connection& conn, std::int64_t user_id,
                                                               std::optional<std::string_view> owner_key,
                                                               std::uint64_t limit) {
  std::string sql = "SELECT * FROM personal_records WHERE user_id = ?";
  std::vector<SqlValue> params{SqlValue(user_id)};
  if (owner_key) {
    sql.append(" AND owner_key = ?");
    params.emplace_back(std::string(*owner_key));
  }
  // Records from one session share the same achieved_at, so created_at puts those inserted later
  // in the rebuild first.
  sql.append(" ORDER BY achieved_at DESC, created_at DESC LIMIT ?");
  params.push_back(db::sql_row_limit(limit));
  return repo::select_all(conn, personal_record::kMapping, sql, params);
}

FitnessResult<std::optional<personal_record::Model>> best_record(db::Connection& conn, std::int64_t user_id,
                                                                 std::string_view owner_key,
                                                                 std::int64_t exercise_id, RecordType type) {
  // Both variants take their parameters in the same order, so the single list below fits either;
  // only the sort direction differs.
  const std::string_view sql =
      lower_is_better(type)
          ? "SELECT * FROM personal_records WHERE user_id = ? AND exercise_id = ? AND record_type = ?"
            " AND owner_key = ? ORDER BY value ASC LIMIT 1"
          : "SELECT * FROM personal_records WHERE user_id = ? AND exercise_id = ? AND record_type = ?"
            " AND owner_key = ? ORDER BY value DESC LIMIT 1";
  return repo::select_first(conn, personal_record::kMapping, sql,
                            {SqlValue(user_id), SqlValue(exercise_id), SqlValue(std::string(db::enum_text(type))),
                             SqlValue(std::string(owner_key))});
}

}  // namespace orlix::fitness::pr_repo
