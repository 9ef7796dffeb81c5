// The fitness commands: a note's workout saved from the editor, sets added in batches, the rounds of a block
// rewritten, the workout listing, the personal-record lists and their rebuild, and the coaching line.
#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/all.h"
#include "commands/args.h"
#include "workouts/block_rounds.h"
#include "workouts/note_workout.h"
#include "records/add_set_input.h"
#include "records/collection_helpers.h"
#include "records/fitness_responses.h"
#include "records/reply_body.h"
#include "workouts/workout_editor.h"
#include "workouts/workout_set_writes.h"
#include "orlix/core/log.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

using fitness::FitnessError;

constexpr std::string_view kWorkoutsUpdatedEvent = "workouts-updated";
constexpr std::string_view kFitnessTarget = "orlix_desktop_lib::commands::fitness";

constexpr std::size_t kMaxBatchSets = 120;
constexpr std::int32_t kMaxBlockIndex = 1000;
constexpr std::int32_t kMaxBlockRounds = 20;
constexpr std::uint64_t kDefaultListLimit = 10;
constexpr std::uint64_t kMaxListLimit = 1000;

// Whom the fitness rows of a call belong to: the session user and the current owner key, both matched.
struct Caller {
  std::int64_t user_id = 0;
  std::string owner_key;
};

Caller caller_of(const app::AppState& state) {
  return {state.user().id, state.capture().current_capture_owner_context().owner_key};
}

CommandError fitness_failure(const FitnessError& e) { return CommandError(e.to_string()); }
CommandError database_failure(const error::Error& e) { return fitness_failure(FitnessError::database(e)); }

// A clock that reads one instant, for rows that must share their creation time.
class FixedClock final : public time::Clock {
 public:
  explicit FixedClock(time::Timestamp at) : at_(at) {}
  time::Timestamp now() const override { return at_; }

 private:
  time::Timestamp at_;
};

// The note's metadata object with the workout written by the editor; metadata that is absent, not JSON or
// not an object is replaced by an object holding only the three workout keys.
Outcome<std::string> metadata_with_workout(const std::optional<std::string>& stored, const ai::WorkoutData& workout) {
  json::Value object = json::Value::object();
  if (stored) {
    auto parsed = json::parse_value(*stored);
    if (parsed && parsed->is_object()) object = std::move(*parsed);
  }
  // Written with the record's own writer (32-bit floats as such, absent values as null), then held as a value.
  auto encoded = json::parse_value(json::to_text(workout));
  if (!encoded) return CommandError("Failed to encode workout: " + encoded.error().to_string());
  object["workout"] = std::move(*encoded);
  object["workoutReview"] = false;
  object["workoutSource"] = "manual";
  return json::json_value_to_string(object);
}

std::string saved_workout_reply(PersistedWorkout saved) {
  std::string out;
  json::ObjectWriter reply(out);
  json::write(reply.key("session"), session_response(std::move(saved.session)));
  reply.field_u64("sets_created", saved.sets_created);
  reply.field_u64("record_sets", saved.record_sets);
  reply.close();
  return out;
}

Reply save_note_workout(const CommandCall& call) {
  auto input = require_arg<SaveNoteWorkoutInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  const std::string owner_key = state.capture().current_capture_owner_context().owner_key;
  const std::int64_t user_id = state.user().id;
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();

  auto workout = workout_data_from_editor(*input);
  if (!workout) return CommandError(workout.error());

  if (auto seeded = fitness::exercise_repo::ensure_catalog_seeded(**conn, fitness::catalog_exercises()); !seeded) {
    return CommandError("Failed to prepare exercise catalogue: " + seeded.error().to_string());
  }

  PersistedWorkout saved;
  {
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
    auto tx = db::Transaction::begin(**conn);
    if (!tx) return CommandError("Failed to begin workout update: " + tx.error().to_string());

    const db::NoteRepository notes;
    auto note = notes.get_by_id_in_txn(**conn, owner_key, input->note_id);
    if (!note) return note.error();
    if (!*note || (*note)->deleted_at) return CommandError("Note not found");

    auto metadata = metadata_with_workout((*note)->metadata, *workout);
    if (!metadata) return metadata.error();
    if (auto updated = notes.update_metadata(**conn, owner_key, input->note_id, *metadata); !updated) {
      return CommandError("Workout note could not be updated: " + updated.error().to_string());
    }

    const std::optional<std::string> session_name = input->session_name ? input->session_name : (*note)->title;
    auto persisted = persist_note_workout(**conn, owner_key, *workout, user_id, input->note_id, session_name, true);
    if (!persisted) return CommandError(persisted.error());

    if (auto committed = tx->commit(); !committed) {
      return CommandError("Failed to commit workout update: " + committed.error().to_string());
    }
    if (auto sent = call.app.platform.events.emit(kWorkoutsUpdatedEvent, json::Value(nullptr)); !sent) {
      log::warn(kFitnessTarget, "Could not announce saved workout: {}", sent.error().to_string());
    }
    saved = std::move(*persisted);
  }
  return JsonText{saved_workout_reply(std::move(saved))};
}

// The distinct exercises of a batch may all be used by the caller: shared rows, or custom rows of the caller's
// own user and owner key. "Exercise not found" otherwise.
Outcome<bool> batch_exercises_usable(db::Connection& conn, const std::vector<AddSetInput>& inputs,
                                     const Caller& caller) {
  std::unordered_set<std::int64_t> distinct;
  for (const auto& input : inputs) distinct.insert(input.exercise_id);
  std::vector<db::SqlValue> params;
  for (std::int64_t id : distinct) params.emplace_back(id);
  params.emplace_back(caller.user_id);
  params.emplace_back(caller.owner_key);
  const std::string sql = "SELECT COUNT(*) FROM exercises WHERE id IN (" + db::sql_placeholders(distinct.size()) +
                          ") AND (is_custom = 0 OR (user_id = ? AND owner_key = ?))";
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return database_failure(row.error());
  const std::int64_t found = *row ? (**row).values().at(0).as_integer() : 0;
  if (found != static_cast<std::int64_t>(distinct.size())) return CommandError("Exercise not found");
  return true;
}

fitness::NewWorkoutSet new_set_of(const AddSetInput& input) {
  return fitness::NewWorkoutSet{
      .session_id = input.session_id,
      .exercise_id = input.exercise_id,
      .set_number = input.set_number,
      .block_index = input.block_index,
      .block_label = input.block_label,
      .round_number = input.round_number,
      .sequence_number = input.sequence_number,
      .reps = input.reps,
      .weight_kg = input.weight_kg,
      .rpe = input.rpe,
      .duration_seconds = input.duration_seconds,
      .distance_meters = input.distance_meters,
      .is_warmup = input.is_warmup,
      .is_failed = false,
  };
}

Reply add_sets(const CommandCall& call) {
  auto inputs = require_arg<std::vector<AddSetInput>>(call, "inputs");
  if (!inputs) return inputs.error();
  if (inputs->empty() || inputs->size() > kMaxBatchSets) {
    return CommandError(fmt::format("A workout batch must contain between 1 and {} sets", kMaxBatchSets));
  }
  for (const auto& input : *inputs) {
    if (auto problem = input.validate()) return CommandError(*problem);
  }
  const std::int64_t session_id = inputs->front().session_id;
  if (std::any_of(inputs->begin(), inputs->end(), [&](const auto& input) { return input.session_id != session_id; })) {
    return CommandError("All workout sets must belong to the same session");
  }

  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  if (auto session = fitness::session_or_error(**conn, caller.owner_key, caller.user_id, session_id); !session) {
    return CommandError(session.error());
  }
  if (auto usable = batch_exercises_usable(**conn, *inputs, caller); !usable) return usable.error();

  std::vector<fitness::NewWorkoutSet> sets;
  sets.reserve(inputs->size());
  for (const auto& input : *inputs) sets.push_back(new_set_of(input));
  auto stored =
      fitness::insert_workout_sets(**conn, std::move(sets), caller.owner_key, caller.user_id, session_id, state.clock());
  if (!stored) return CommandError(stored.error());

  std::string out;
  json::ObjectWriter reply(out);
  json::write(reply.key("sets"), collect_set_responses(std::move(stored->sets)));
  json::write(reply.key("session"), session_response(std::move(stored->session)));
  reply.close();
  return JsonText{std::move(out)};
}

// The exercises of the sets of block `block_index` among `sets`, added to `into`.
void collect_block_exercises(const std::vector<fitness::workout_set::Model>& sets, std::int32_t block_index,
                             std::vector<std::int64_t>& into) {
  for (const auto& set : sets) {
    if (set.block_index == block_index) into.push_back(set.exercise_id);
  }
}

// In the transaction open on `conn`: replaces the rows of the block with `rounds` rounds of its first round,
// with the records of its exercises rebuilt; returns every set of the session afterwards.
Outcome<std::vector<fitness::workout_set::Model>> rewrite_block(db::Connection& conn, const Caller& caller,
                                                                 std::int64_t session_id, std::int32_t block_index,
                                                                 std::int32_t rounds, const time::Clock& clock) {
  namespace workout_repo = fitness::workout_repo;
  if (auto session = fitness::session_in_txn_or_error(conn, caller.owner_key, caller.user_id, session_id); !session) {
    return CommandError(session.error());
  }
  auto before = workout_repo::list_sets(conn, session_id);
  if (!before) return fitness_failure(before.error());
  std::vector<fitness::workout_set::Model> block_rows;  // in creation order, as the list is
  for (const auto& set : *before) {
    if (set.block_index == block_index) block_rows.push_back(set);
  }
  if (block_rows.empty()) return CommandError("No sets found for this block");
  const BlockPattern pattern = block_pattern(block_rows);

  const std::vector<db::SqlValue> block_key{db::SqlValue(session_id), db::SqlValue(std::int64_t{block_index})};
  if (auto removed = db::execute_bound(conn,
                                       "DELETE FROM personal_records WHERE set_id IN (SELECT id FROM workout_sets"
                                       " WHERE session_id = ? AND block_index = ?)",
                                       block_key);
      !removed) {
    return database_failure(removed.error());
  }
  if (auto removed = db::execute_bound(conn, "DELETE FROM workout_sets WHERE session_id = ? AND block_index = ?",
                                       block_key);
      !removed) {
    return database_failure(removed.error());
  }
  const FixedClock created(clock.now());
  for (const auto& set : block_round_sets(pattern, session_id, block_index, rounds)) {
    if (auto added = workout_repo::add_set(conn, set, created); !added) return fitness_failure(added.error());
  }

  auto after = workout_repo::list_sets(conn, session_id);
  if (!after) return fitness_failure(after.error());
  std::vector<std::int64_t> exercises;
  collect_block_exercises(*before, block_index, exercises);
  collect_block_exercises(*after, block_index, exercises);
  if (auto rebuilt = fitness::pr_repo::recalculate_for_exercises(conn, caller.user_id, caller.owner_key, exercises,
                                                                 clock);
      !rebuilt) {
    return fitness_failure(rebuilt.error());
  }
  return std::move(*after);
}

Reply override_block_rounds(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  auto block_index = require_arg<std::int32_t>(call, "blockIndex");
  if (!block_index) return block_index.error();
  auto rounds = require_arg<std::int32_t>(call, "rounds");
  if (!rounds) return rounds.error();
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  if (*block_index < 1 || *block_index > kMaxBlockIndex) return CommandError("Block index must be between 1 and 1000");
  if (*rounds < 1 || *rounds > kMaxBlockRounds) return CommandError("Rounds must be between 1 and 20");

  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  if (auto session = fitness::session_or_error(**conn, caller.owner_key, caller.user_id, *session_id); !session) {
    return CommandError(session.error());
  }
  std::vector<fitness::workout_set::Model> sets;
  {
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
    auto tx = db::Transaction::begin(**conn);
    if (!tx) return CommandError("Failed to begin block update: " + tx.error().to_string());
    auto rewritten = rewrite_block(**conn, caller, *session_id, *block_index, *rounds, state.clock());
    if (!rewritten) return rewritten.error();
    if (auto committed = tx->commit(); !committed) {
      return CommandError("Failed to commit block update: " + committed.error().to_string());
    }
    sets = std::move(*rewritten);
  }

  // The correction is worth keeping in the interaction log, but the rounds are changed whether or not it is.
  if (auto logs = state.agent().configured_lifecycle_manager()) {
    const std::vector<std::string> actions{"override_rounds"};
    (void)logs->log_interaction("workout-review",
                                fmt::format("session_id={}, block_index={}", *session_id, *block_index),
                                fmt::format("override_rounds={}", *rounds), actions);
  }
  return JsonText{reply_body(collect_set_responses(std::move(sets)))};
}

// The limit of a listing: 10 when absent, then within 1..1000.
std::uint64_t effective_limit(std::optional<std::uint64_t> limit) {
  return std::clamp(limit.value_or(kDefaultListLimit), std::uint64_t{1}, kMaxListLimit);
}

Reply list_workouts(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto sessions = fitness::workout_repo::list_sessions(**conn, caller.user_id, caller.owner_key, effective_limit(*limit));
  if (!sessions) return fitness_failure(sessions.error());
  std::vector<SessionResponse> out;
  out.reserve(sessions->size());
  for (auto& session : *sessions) out.push_back(session_response(std::move(session)));
  return JsonText{reply_body(out)};
}

std::string pr_list_body(std::vector<fitness::personal_record::Model> rows) {
  std::vector<PRResponse> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(pr_response(std::move(row)));
  return reply_body(out);
}

// The caller's personal records that also meet `condition` (its values in `extra`), in `order` (SQL text).
fitness::FitnessResult<std::vector<fitness::personal_record::Model>> select_records(
    db::Connection& conn, const Caller& caller, std::string_view condition, std::vector<db::SqlValue> extra,
    std::string_view order) {
  std::vector<db::SqlValue> params{db::SqlValue(caller.user_id), db::SqlValue(caller.owner_key)};
  for (auto& value : extra) params.push_back(std::move(value));
  auto rows = db::query_rows(conn,
                             "SELECT * FROM personal_records WHERE user_id = ? AND owner_key = ?" +
                                 std::string(condition) + std::string(order),
                             params);
  if (!rows) return FitnessError::database(rows.error());
  std::vector<fitness::personal_record::Model> records;
  records.reserve(rows->size());
  for (const auto& row : *rows) {
    auto record = fitness::personal_record::kMapping.read(row);
    if (!record) return FitnessError::database(record.error());
    records.push_back(std::move(*record));
  }
  return records;
}

// One record per exercise and kind: the first row of each, replaced only by a strictly better later one
// (a comparison with NaN is never better), newest achievement first.
std::vector<fitness::personal_record::Model> current_best_records(std::vector<fitness::personal_record::Model> rows) {
  std::vector<fitness::personal_record::Model> kept;
  std::map<std::pair<std::int64_t, fitness::RecordType>, std::size_t> position;  // key -> index in `kept`
  for (auto& row : rows) {
    const auto [slot, first] = position.try_emplace({row.exercise_id, row.record_type}, kept.size());
    if (first) {
      kept.push_back(std::move(row));
      continue;
    }
    auto& held = kept[slot->second];
    const bool better = fitness::pr_repo::lower_is_better(row.record_type) ? row.value < held.value
                                                                            : row.value > held.value;
    if (better) held = std::move(row);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.achieved_at > b.achieved_at; });
  return kept;
}

Reply get_current_prs(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto rows = select_records(**conn, caller, "", {}, "");
  if (!rows) return fitness_failure(rows.error());
  return JsonText{pr_list_body(current_best_records(std::move(*rows)))};
}

Reply get_recent_prs(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto rows = fitness::pr_repo::list_recent(**conn, caller.user_id, caller.owner_key, effective_limit(*limit));
  if (!rows) return fitness_failure(rows.error());
  return JsonText{pr_list_body(std::move(*rows))};
}

Reply get_exercise_prs(const CommandCall& call) {
  auto exercise_id = require_arg<std::int64_t>(call, "exerciseId");
  if (!exercise_id) return exercise_id.error();
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  auto rows = select_records(**conn, caller, " AND exercise_id = ?", {db::SqlValue(*exercise_id)},
                             " ORDER BY achieved_at DESC");
  if (!rows) return fitness_failure(rows.error());
  return JsonText{pr_list_body(std::move(*rows))};
}

Reply backfill_prs(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const Caller caller = caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return database_failure(conn.error());
  std::uint32_t record_sets = 0;
  {
    std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
    auto tx = db::Transaction::begin(**conn);
    if (!tx) return database_failure(tx.error());
    auto rebuilt =
        fitness::pr_repo::recalculate_records(**conn, caller.user_id, caller.owner_key, std::nullopt, state.clock());
    if (!rebuilt) return fitness_failure(rebuilt.error());
    if (auto committed = tx->commit(); !committed) return database_failure(committed.error());
    record_sets = *rebuilt;
  }
  log::info(kFitnessTarget, "Backfilled {} PRs for user {}", record_sets, caller.user_id);
  return JsonText{std::to_string(record_sets)};
}

constexpr std::array<std::string_view, 8> kCoachLines = {
    "Every rep counts.",
    "Consistency compounds.",
    "Technique before load.",
    "Log the work. Let the trend speak.",
    "Train with intent.",
    "The next set is the only one that matters.",
    "Progress leaves a record.",
    "Focus on the work.",
};

// The line of the whole second since 1970-01-01T00:00:00Z modulo 8; the first line before 1970.
std::string_view coach_line(time::Timestamp now) {
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch < since_epoch.zero()) return kCoachLines[0];
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return kCoachLines[static_cast<std::size_t>(seconds % 8)];
}

Reply get_coach_motivation(const CommandCall& call) {
  return JsonText{reply_body(std::string(coach_line(call.app.state->clock().now())))};
}

}  // namespace

void register_fitness_commands(CommandRegistry& registry) {
  // save_note_workout {input: SaveNoteWorkoutInput} -> {"session","sets_created","record_sets"}; stores the
  // editor's workout in the note's metadata and replaces the note's workout session; emits "workouts-updated".
  registry.add("save_note_workout", save_note_workout);
  // add_sets {inputs: [AddSetInput] (1..120, one session)} -> {"sets","session"}; stores them in one
  // transaction with the records of their exercises rebuilt; the session must be open.
  registry.add("add_sets", add_sets);
  // override_block_rounds {sessionId, blockIndex 1..1000, rounds 1..20} -> every set of the session; the
  // block becomes `rounds` copies of its first round; logged as a "workout-review" interaction.
  registry.add("override_block_rounds", override_block_rounds);
  // list_workouts {limit?=10, 1..1000} -> [SessionResponse], latest workout date first.
  registry.add("list_workouts", list_workouts);
  // get_current_prs {} -> [PRResponse]: the best record per exercise and kind, newest achievement first.
  registry.add("get_current_prs", get_current_prs);
  // get_recent_prs {limit?=10, 1..1000} -> [PRResponse], newest achievement first.
  registry.add("get_recent_prs", get_recent_prs);
  // get_exercise_prs {exerciseId} -> [PRResponse]: every record of the exercise, newest achievement first.
  registry.add("get_exercise_prs", get_exercise_prs);
  // backfill_prs {} -> the number of sets holding a record after rebuilding all of the caller's records.
  registry.add("backfill_prs", backfill_prs);
  // get_coach_motivation {} -> one of eight coaching lines, chosen by the clock's second.
  registry.add("get_coach_motivation", get_coach_motivation);
}

}  // namespace orlix::commands
