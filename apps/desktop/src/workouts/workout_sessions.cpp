/*
 * Opens, ends and corrects a caller's workout session, turning each lower-layer error into a
 * WorkoutFailure. Starting checks for an open session and inserts the new one in one transaction.
 * Ending and correcting first check ownership, then read the row again and build the change set
 * from that second read. Times come from the Clock passed in, not from the system directly.
 */
#include "workouts/workout_sessions.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/local_zone_name.h"
#include "orlix/core/local_time.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "workouts/fitness_log_target.h"
#include "workouts/fitness_text.h"
#include "workouts/workout_set_writes.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;
using fitness::SportType;
using fitness::workout_session::kMapping;
using fitness::workout_session::Model;

// An unknown key is refused rather than replaced by a default, so a mistyped sport can't end up
// stored as Mixed.
WorkoutResult<SportType> sport_or_error(std::string_view key) {
  auto sport = fitness::sport_type_from_key(key);
  if (!sport) return invalid_input(fmt::format("Unknown workout sport: {}", key));
  return *sport;
}

// The row as it is now; "Workout session not found: {id}" when it went since the ownership check.
WorkoutResult<Model> reread(db::Connection& conn, std::int64_t session_id) {
  auto stored = fitness::workout_repo::get_session(conn, session_id);
  // Two layers to unwrap: the outer result fails when the query does, the inner optional is empty
  // when the row is gone.
  if (!stored) return fitness_failure(stored.error());
  if (!*stored) return fitness_failure(FitnessError::session_not_found(session_id));
  return std::move(**stored);
}

// Commits nothing itself; start_workout_session calls it inside its transaction and commits
// afterwards.
WorkoutResult<Model> insert_session(db::Connection& conn, const FitnessCaller& caller, std::optional<std::string> name,
                                    SportType sport, time::Timestamp now) {
  // One instant supplies the local date, the offset and both timestamps, so they can't disagree
  // around midnight or a clock change. The offset is divided from seconds to minutes: 19800 gives
  // 330.
  const auto local = time::to_local(now);
  const Model row{
      .user_id = caller.user_id,
      .owner_key = caller.owner_key,
      .name = std::move(name),
      .sport_type = sport,
      .workout_date = local.date,
      .timezone_id = app::local_time_zone_name(),
      .utc_offset_minutes = static_cast<std::int32_t>(local.utc_offset.count() / 60),
      .started_at = now,
      .created_at = now,
  };
  auto changes = kMapping.change_set_of(row);
  // The unsaved row has no real id yet, so the field is taken out before the insert; the row that
  // comes back is the one to return.
  changes.take("id");
  auto created = kMapping.insert(conn, changes);
  if (!created) return database_failure(created.error());
  return std::move(*created);
}

}  // namespace

WorkoutResult<Model> start_workout_session(db::Connection& conn, const FitnessCaller& caller,
                                           const records::StartSessionInput& input, const time::Clock& clock) {
  // Begun before the search for an open session, so that the search and the insert belong
  // together. The early returns below leave it uncommitted.
  auto tx = db::Transaction::begin(conn);
  if (!tx) return database_failure(tx.error());
  auto open = fitness::workout_repo::get_active_session(conn, caller.user_id, caller.owner_key);
  if (!open) return fitness_failure(open.error());
  if (*open) {
    const std::string text = fmt::format("Already have active session: {}", (*open)->id);
    return WorkoutFailure(WorkoutFailureKind::SessionState, text);
  }

  // Sport detection below reads this kept name, so words beyond the cut have no influence.
  std::optional<std::string> name = trimmed_prefix(input.name, kKeptSessionNameCharacters);
  SportType sport = SportType::Mixed;
  // A given key is final: an unknown one fails the start even when the name would have yielded a
  // sport.
  if (input.sport_type) {
    auto given = sport_or_error(*input.sport_type);
    if (!given) return given.error();
    sport = *given;
  } else if (name) {
    sport = fitness::detect_sport_in_text(*name).value_or(SportType::Mixed);
  }

  // The name is moved away here, so detection has to come before this call.
  auto created = insert_session(conn, caller, std::move(name), sport, clock.now());
  if (!created) return created;
  if (auto committed = tx->commit(); !committed) return database_failure(committed.error());
  return created;
}

WorkoutResult<Model> end_workout_session(db::Connection& conn, const FitnessCaller& caller, std::int64_t session_id,
                                         const time::Clock& clock) {
  if (auto owned = fitness::session_or_error(conn, caller.owner_key, caller.user_id, session_id); !owned) {
    return owned;
  }
  auto stored = reread(conn, session_id);
  if (!stored) return stored;
  // Tested on the fresh row; a second end is refused and the first end time and duration stay.
  if (stored->ended_at) return fitness_failure(FitnessError::session_already_ended());

  const time::Timestamp ended_at = clock.now();
  // The cast drops fractions, so 90.9 seconds are stored as 90, and a negative span becomes 0.
  const std::int64_t duration = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(ended_at - stored->started_at).count());
  // Unlike in insert_session, the id stays in the change set, because the update has to find the
  // existing row.
  auto changes = kMapping.change_set_of(*stored);
  changes.set("ended_at", std::optional<time::Timestamp>(ended_at));
  changes.set("duration_seconds", std::optional<std::int64_t>(duration));
  auto updated = kMapping.update(conn, changes);
  if (!updated) return database_failure(updated.error());
  return std::move(*updated);
}

WorkoutResult<Model> correct_workout_sport(db::Connection& conn, const FitnessCaller& caller, std::int64_t session_id,
                                           std::string_view sport_key) {
  auto owned = fitness::session_or_error(conn, caller.owner_key, caller.user_id, session_id);
  if (!owned) return owned;
  if (!owned->ended_at) {
    return WorkoutFailure(WorkoutFailureKind::SessionState, "Finish the workout before correcting its sport");
  }
  // The key is resolved before the second read, so an unknown one costs no further query.
  auto sport = sport_or_error(sport_key);
  if (!sport) return sport.error();
  auto stored = reread(conn, session_id);
  if (!stored) return stored;
  auto changes = kMapping.change_set_of(*stored);
  changes.set("sport_type", *sport);
  auto updated = kMapping.update(conn, changes);
  if (!updated) return database_failure(updated.error());
  return std::move(*updated);
}

}  // namespace orlix::workouts
