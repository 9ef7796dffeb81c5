/*
 * Stores the workout found in a note as one finished session with its sets. The workout is first
 * expanded in memory into a flat list of pending sets, which is checked before anything is
 * written. The write steps then run in a fixed order on the caller's connection: resolve
 * exercises, remove the note's earlier sessions, open a session, add the sets, close it, rebuild
 * the records. Each step returns its failure at once, with a text naming the step, and leaves
 * undoing earlier writes to the caller's transaction.
 */
#include "workouts/note_workout.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/local_zone_name.h"
#include "workouts/exercise_resolution.h"
#include "workouts/fitness_text.h"
#include "orlix/core/local_time.h"
#include "orlix/core/lowercase.h"
#include "orlix/db/bound_query.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;

// One set to insert: the exercise it names and its column values (session and exercise ids come later).
struct PendingWorkoutSet {
  // Lower-cased, this is the key that joins the set to its id in ResolvedExercises.
  std::string exercise_name;
  fitness::NewWorkoutSet columns;
};

// The catalogue's name for the name trimmed and cut to what every device takes, or that name; empty when the
// name is blank.
std::string set_exercise_name(std::string_view name) {
  // Trimmed again below because the cut can end on a space: if character 120 is a space, 119
  // characters remain.
  const std::string kept = first_characters(text::trim_white_space(name), kKeptExerciseNameCharacters);
  const std::string_view trimmed = text::trim_white_space(kept);
  if (const auto* entry = fitness::catalog::reconcile_exercise_name(trimmed)) return entry->name;
  return std::string(trimmed);
}

// With `most` = 20, none and 0 give 1, 5 gives 5 and 50 gives 20.
std::uint32_t copies(std::optional<std::uint32_t> requested, std::uint32_t most) {
  const std::uint32_t n = requested.value_or(1);
  return n == 0 ? 1 : std::min(n, most);
}

// A measure the model or the parser gave, kept only inside the range every device takes; one outside it
// (reps of 0 or billions, a weight that is not finite) is no measure of this set at all.
std::optional<std::int32_t> measure_within(std::optional<std::uint32_t> value, std::uint32_t lo, std::uint32_t hi) {
  // The largest `hi` passed in is 1000000, so the cast to a signed value cannot overflow.
  if (!value || *value < lo || *value > hi) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}
std::optional<float> measure_within(std::optional<float> value, float lo, float hi) {
  // NaN compares false with both bounds and would pass as in range, so the finite test is needed.
  if (!value || !std::isfinite(*value) || *value < lo || *value > hi) return std::nullopt;
  return value;
}

// Serves both plain exercises and block items, which share these field names. The lower bounds
// differ on purpose of the measure: a weight of 0 is kept, while 0 reps or a distance of 0 becomes
// none. Set, block and round numbers are left for expand to fill in.
template <class Source>
fitness::NewWorkoutSet measures_of(const Source& source) {
  return fitness::NewWorkoutSet{
      .reps = measure_within(source.reps, 1, 10000),
      .weight_kg = measure_within(source.weight_kg, 0.0F, 2000.0F),
      .duration_seconds = measure_within(source.duration_seconds, 1, 604800),
      .distance_meters = measure_within(source.distance_meters, 0.01F, 1000000.0F),
      .height_meters = measure_within(source.height_meters, 0.0F, 20.0F),
      .calories = measure_within(source.calories, 0, 1000000),
      .notes = trimmed_prefix(source.notes, kKeptSetNoteCharacters),
  };
}

// Stops adding once the workout has more sets than it may hold, so an AI value of billions of rounds costs
// nothing; the caller then refuses the workout.
std::vector<PendingWorkoutSet> expand(const ai::WorkoutData& workout, bool keep_exercises_with_blocks) {
  std::vector<PendingWorkoutSet> pending;
  // Uses > and not >=, so that at least one set too many gets in. The caller recognises an
  // oversized workout by that surplus; stopping exactly at the limit would store a truncated
  // workout as if it were whole.
  auto full = [&] { return pending.size() > kMaxWorkoutSets; };
  // When there are blocks, the plain exercises are added only if the caller asks for both lists.
  if (keep_exercises_with_blocks || workout.blocks.empty()) {
    for (const auto& exercise : workout.exercises) {
      std::string name = set_exercise_name(exercise.name);
      if (name.empty()) continue;
      const std::uint32_t count = copies(exercise.sets, kMaxWorkoutSetCopies);
      // Three sets of one exercise become three rows with set_number 1, 2 and 3 and no block
      // columns.
      for (std::uint32_t n = 1; n <= count && !full(); ++n) {
        PendingWorkoutSet set{name, measures_of(exercise)};
        set.columns.set_number = static_cast<std::int32_t>(n);
        pending.push_back(std::move(set));
      }
    }
  }
  std::int32_t block_index = 0;
  for (const auto& block : workout.blocks) {
    // Counted from 1, and also for a block whose items are all blank, so an index matches the
    // block's place in the workout.
    ++block_index;
    const std::uint32_t rounds = copies(block.rounds, kMaxWorkoutRounds);
    // The limit is tested between rounds, not between items, so the list can exceed it by more
    // than one set.
    for (std::uint32_t round = 1; round <= rounds && !full(); ++round) {
      std::int32_t position = 0;
      for (const auto& item : block.items) {
        ++position;  // skipped items keep their place
        std::string name = set_exercise_name(item.exercise);
        if (name.empty()) continue;
        PendingWorkoutSet set{std::move(name), measures_of(item)};
        // Two rounds of three items give round/position 1/1, 1/2, 1/3, 2/1, 2/2, 2/3. If the
        // second item is blank, each round holds positions 1 and 3. The set number repeats the
        // round number.
        set.columns.set_number = static_cast<std::int32_t>(round);
        set.columns.block_index = block_index;
        set.columns.block_label = trimmed_prefix(block.label, kKeptBlockLabelCharacters);
        set.columns.round_number = static_cast<std::int32_t>(round);
        set.columns.sequence_number = position;
        pending.push_back(std::move(set));
      }
    }
  }
  return pending;
}

// A missing, unreadable or impossible date gives none, and persist_note_workout then falls back to
// the current local date.
std::optional<time::Date> parse_workout_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto date = time::parse_date(*text);
  if (!date || !date->ok()) return std::nullopt;
  return *date;
}

WorkoutFailure failure(std::string_view prefix, const FitnessError& e) { return step_failure(prefix, e); }

using Step = WorkoutResult<void>;

// The sets' exercises, each found or created once.
struct ResolvedExercises {
  std::unordered_map<std::string, std::int64_t> ids;  // lower-cased name -> id
  // One entry for each distinct name, not for each set, so five sets of squats count once when the
  // sport is derived.
  std::vector<fitness::ExerciseCategory> categories;  // in the order the sets first name them
};

// The writes of one note's workout, in the caller's transaction on `conn`.
class NoteWorkoutWrite {
 public:
  // Connection and clock are held by reference and must outlive this object; the owner key is
  // copied.
  NoteWorkoutWrite(db::Connection& conn, std::string_view owner_key, std::int64_t user_id, std::int64_t note_id,
                   const time::Clock& clock)
      : conn_(conn), caller_{user_id, std::string(owner_key)}, note_id_(note_id), clock_(clock) {}

  WorkoutResult<ResolvedExercises> resolve_exercises(std::span<const PendingWorkoutSet> pending) {
    ResolvedExercises exercises;
    for (const auto& set : pending) {
      std::string key = text::to_lowercase(set.exercise_name);
      // "Squat" and "squat" share a key, so the second causes no query and adds no category.
      if (exercises.ids.contains(key)) continue;
      auto resolved = resolve_exercise(conn_, set.exercise_name, caller_, clock_.now());
      if (!resolved) {
        return failure(fmt::format("Failed to resolve exercise '{}': ", set.exercise_name), resolved.error());
      }
      exercises.ids.emplace(std::move(key), resolved->id);
      exercises.categories.push_back(resolved->category);
    }
    return exercises;
  }

  // Makes storing the same note again a replacement rather than a second session. Must run before
  // open_session, because sessions are deleted by note id and the new one carries the same id.
  Step remove_previous_sessions() {
    auto removed = fitness::workout_repo::delete_sessions_for_note(conn_, caller_.user_id, caller_.owner_key, note_id_);
    if (!removed) return failure("Failed to replace previous workout session: ", removed.error());
    return {};
  }

  // A session started now, named by `session_name` trimmed; its sport from the name, else from the categories.
  WorkoutResult<fitness::workout_session::Model> open_session(const std::optional<std::string>& session_name,
                                                              std::span<const fitness::ExerciseCategory> categories,
                                                              time::Date workout_date) {
    const std::optional<std::string> name = trimmed_prefix(session_name, kKeptSessionNameCharacters);
    std::optional<fitness::SportType> sport;
    if (name) sport = fitness::detect_sport_in_text(*name);
    if (!sport) sport = fitness::sport_from_exercise_categories(categories);

    // One reading of the clock serves the start, the creation time and the offset, so the offset
    // is the one in force at the start. An offset of 19800 seconds is stored as 330 minutes.
    const time::Timestamp started_at = clock_.now();
    const auto local = time::to_local(started_at);
    fitness::workout_session::Model new_session{
        .user_id = caller_.user_id,
        .owner_key = caller_.owner_key,
        .name = name,
        .sport_type = *sport,
        .note_id = note_id_,
        .workout_date = workout_date,
        .timezone_id = app::local_time_zone_name(),
        .utc_offset_minutes = static_cast<std::int32_t>(local.utc_offset.count() / 60),
        .started_at = started_at,
        .created_at = started_at,
    };
    auto session_changes = fitness::workout_session::kMapping.change_set_of(new_session);
    // The database assigns the id, and the returned row carries it to add_sets and close_session.
    session_changes.take("id");
    auto created = fitness::workout_session::kMapping.insert(conn_, session_changes);
    if (!created) return failure("Failed to create workout session: ", FitnessError::database(created.error()));
    return std::move(*created);
  }

  // Fills in the session and exercise ids left open by expand, then inserts in list order. A
  // failure part way leaves the earlier sets written in the caller's transaction.
  Step add_sets(std::span<PendingWorkoutSet> pending, const ResolvedExercises& exercises, std::int64_t session_id) {
    for (auto& set : pending) {
      // Must lower-case exactly as resolve_exercises does; a list other than the one resolved
      // there ends in NotFound.
      const auto id = exercises.ids.find(text::to_lowercase(set.exercise_name));
      if (id == exercises.ids.end()) {
        return WorkoutFailure(WorkoutFailureKind::NotFound,
                              fmt::format("Exercise '{}' could not be resolved", set.exercise_name));
      }
      set.columns.session_id = session_id;
      set.columns.exercise_id = id->second;
      // Checked before each insert, so the session has to stay open until the last set is in;
      // close_session comes afterwards.
      auto active = fitness::workout_repo::require_active_session(conn_, session_id);
      if (!active) return failure(fmt::format("Failed to save '{}': ", set.exercise_name), active.error());
      auto added = fitness::workout_repo::add_set(conn_, set.columns, clock_);
      if (!added) return failure(fmt::format("Failed to save '{}': ", set.exercise_name), added.error());
    }
    return {};
  }

  // Ends the session now, lasting the workout's own minutes when it gives them.
  WorkoutResult<fitness::workout_session::Model> close_session(std::int64_t session_id,
                                                               std::optional<std::uint32_t> duration_minutes) {
    auto closed = end_session(session_id, duration_minutes);
    if (!closed) return failure("Failed to finalize workout session: ", closed.error());
    return std::move(*closed);
  }

  // Belongs after the old sessions are removed and the new sets stored, since the records are
  // recomputed from what is in the database at that moment.
  WorkoutResult<std::uint32_t> rebuild_records() {
    auto records =
        fitness::pr_repo::recalculate_records(conn_, caller_.user_id, caller_.owner_key, std::nullopt, clock_);
    if (!records) return failure("Failed to recalculate personal records: ", records.error());
    return *records;
  }

 private:
  // A missing session and one that already has an end are both refused, so closing twice fails and
  // keeps the first end time.
  fitness::FitnessResult<fitness::workout_session::Model> end_session(std::int64_t session_id,
                                                                      std::optional<std::uint32_t> duration_minutes) {
    auto stored = fitness::workout_repo::get_session(conn_, session_id);
    if (!stored) return std::move(stored).error();
    if (!*stored) return FitnessError::session_not_found(session_id);
    if ((*stored)->ended_at) return FitnessError::session_already_ended();
    const time::Timestamp ended_at = clock_.now();
    // AI durations are unchecked: 32-bit minutes times 60 always fits 64 bits.
    const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(ended_at - (*stored)->started_at);
    // 45 given minutes are stored as 2700 seconds, even though the session opened only a moment
    // ago. Without them the measured time is used, with 0 if the clock went backwards. The end
    // time is the current time in both cases, so it need not equal start plus duration.
    const std::int64_t duration = duration_minutes ? static_cast<std::int64_t>(*duration_minutes) * 60
                                                   : std::max<std::int64_t>(0, lasted.count());
    // Built from the stored row, so the other columns are written back with the values they had.
    auto changes = fitness::workout_session::kMapping.change_set_of(**stored);
    changes.set("ended_at", std::optional<time::Timestamp>(ended_at));
    changes.set("duration_seconds", std::optional<std::int64_t>(duration));
    auto updated = fitness::workout_session::kMapping.update(conn_, changes);
    if (!updated) return FitnessError::database(updated.error());
    return std::move(*updated);
  }

  db::Connection& conn_;
  const FitnessCaller caller_;
  const std::int64_t note_id_;
  const time::Clock& clock_;
};

}  // namespace

// Opens no transaction itself: the caller must have one and drop it on failure, or a failed step
// could leave the note without its old session and with only part of the new one.
WorkoutResult<PersistedWorkout> persist_note_workout(db::Connection& conn, std::string_view owner_key,
                                                     const ai::WorkoutData& workout, std::int64_t user_id,
                                              std::int64_t note_id, const std::optional<std::string>& session_name,
                                                     bool keep_exercises_with_blocks, const time::Clock& clock) {
  std::vector<PendingWorkoutSet> pending = expand(workout, keep_exercises_with_blocks);
  // Both size checks come before the first write, so a refused workout leaves the note's earlier
  // session in place.
  if (pending.empty()) return invalid_input("Workout contains no valid exercises");
  if (pending.size() > kMaxWorkoutSets) return invalid_input("Workout expands to too many sets");

  NoteWorkoutWrite write(conn, owner_key, user_id, note_id, clock);
  // Comes first because the session's sport may depend on the categories and the sets need the
  // ids.
  auto exercises = write.resolve_exercises(pending);
  if (!exercises) return exercises.error();
  const time::Date workout_date = parse_workout_date(workout.workout_date).value_or(time::local_date(clock.now()));
  if (auto removed = write.remove_previous_sessions(); !removed) return removed.error();
  auto session = write.open_session(session_name, exercises->categories, workout_date);
  if (!session) return session.error();
  if (auto added = write.add_sets(pending, *exercises, session->id); !added) return added.error();
  auto closed = write.close_session(session->id, workout.duration_minutes);
  if (!closed) return closed.error();
  auto records = write.rebuild_records();
  if (!records) return records.error();
  // add_sets stores every pending set or fails, so the list's size is the number of sets stored.
  return PersistedWorkout{std::move(*closed), pending.size(), *records};
}

}  // namespace orlix::workouts
