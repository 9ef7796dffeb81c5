// The fitness commands: workout sessions opened, read, ended and corrected, a note's workout saved from the
// editor, sets added in batches, the rounds of a block rewritten, the workout listing, the personal-record
// lists and their rebuild, and the coaching line.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "orlix/core/log.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "records/add_set_input.h"
#include "records/collection_helpers.h"
#include "records/create_exercise_input.h"
#include "records/fitness_responses.h"
#include "records/json_text.h"
#include "records/start_session_input.h"
#include "records/update_set_input.h"
#include "workouts/block_rounds_override.h"
#include "workouts/block_sequence.h"
#include "workouts/coach_line.h"
#include "workouts/exercise_list.h"
#include "workouts/fitness_caller.h"
#include "workouts/fitness_log_target.h"
#include "workouts/note_workout_save.h"
#include "workouts/personal_record_lists.h"
#include "workouts/set_batch.h"
#include "workouts/workout_sessions.h"
#include "workouts/workout_set_edits.h"
#include "workouts/workout_voice_parse.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kWorkoutsUpdatedEvent = "workouts-updated";

constexpr std::uint64_t kDefaultListLimit = 10;
constexpr std::uint64_t kMaxListLimit = 1000;

// Runs `body(conn, caller)` on a pooled connection for the caller of the command; a connection that cannot be
// had is the fitness database text.
template <class Body>
Reply with_fitness_connection(const CommandCall& call, Body body) {
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  return body(**conn, workouts::fitness_caller_of(state));
}

Reply session_reply(workouts::WorkoutResult<fitness::workout_session::Model> session) {
  if (!session) return room_error(session.error());
  return records::JsonText{records::reply_body(records::session_response(std::move(*session)))};
}

Reply optional_session_reply(fitness::FitnessResult<std::optional<fitness::workout_session::Model>> session) {
  if (!session) return room_error(workouts::fitness_failure(session.error()));
  if (!*session) return records::JsonText::null();
  return records::JsonText{records::reply_body(records::session_response(std::move(**session)))};
}

Reply get_active_workout(const CommandCall& call) {
  return with_fitness_connection(call, [](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return optional_session_reply(fitness::workout_repo::get_active_session(conn, caller.user_id, caller.owner_key));
  });
}

Reply start_workout(const CommandCall& call) {
  auto input = require_arg<records::StartSessionInput>(call, "input");
  if (!input) return input.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return session_reply(workouts::start_workout_session(conn, caller, *input, call.app.state->clock()));
  });
}

Reply get_workout_session(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return session_reply(fitness::session_or_error(conn, caller.owner_key, caller.user_id, *session_id));
  });
}

Reply get_workout_session_by_note(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return optional_session_reply(
        fitness::workout_repo::get_session_by_note(conn, caller.user_id, caller.owner_key, *note_id));
  });
}

Reply end_workout(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return session_reply(workouts::end_workout_session(conn, caller, *session_id, call.app.state->clock()));
  });
}

Reply update_workout_sport(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  auto sport = require_string(call, "sportType");
  if (!sport) return sport.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    auto corrected = workouts::correct_workout_sport(conn, caller, *session_id, *sport);
    if (corrected) (void)call.app.platform.events.emit(kWorkoutsUpdatedEvent, json::Value(nullptr));
    return session_reply(std::move(corrected));
  });
}

Reply create_exercise(const CommandCall& call) {
  auto input = require_arg<records::CreateExerciseInput>(call, "input");
  if (!input) return input.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    auto exercise = workouts::create_caller_exercise(conn, caller, *input, call.app.state->clock());
    if (!exercise) return room_error(exercise.error());
    return records::JsonText{records::reply_body(records::exercise_response(std::move(*exercise)))};
  });
}

Reply list_exercises(const CommandCall& call) {
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    auto listed = workouts::list_caller_exercises(conn, caller, call.app.state->clock());
    if (!listed) return room_error(listed.error());
    if (listed->folded > 0) (void)call.app.platform.events.emit(kWorkoutsUpdatedEvent, json::Value(nullptr));
    return records::JsonText{records::reply_body(listed->exercises)};
  });
}

Reply parse_workout_voice(const CommandCall& call) {
  auto text = require_string(call, "text");
  if (!text) return text.error();
  return records::JsonText{records::reply_body(workouts::parse_workout_voice_sets(*call.app.state, *text, call.stop))};
}

Reply get_workout_sets(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    if (auto owned = fitness::session_or_error(conn, caller.owner_key, caller.user_id, *session_id); !owned) {
      return room_error(owned.error());
    }
    auto sets = fitness::workout_repo::list_sets(conn, *session_id);
    if (!sets) return room_error(workouts::fitness_failure(sets.error()));
    return records::JsonText{records::reply_body(records::collect_set_responses(std::move(*sets)))};
  });
}

Reply add_set(const CommandCall& call) {
  auto input = require_arg<records::AddSetInput>(call, "input");
  if (!input) return input.error();
  if (auto problem = input->validate()) return CommandError(*problem);
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    auto stored = workouts::add_set_batch(conn, caller, input->session_id, {*input}, call.app.state->clock());
    if (!stored) return room_error(stored.error());
    if (stored->sets.empty()) return CommandError("Workout set was not created");
    return records::JsonText{records::reply_body(records::set_response(std::move(stored->sets.front())))};
  });
}

Reply update_set(const CommandCall& call) {
  auto input = require_arg<records::UpdateSetInput>(call, "input");
  if (!input) return input.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    auto changed = workouts::update_workout_set(conn, caller, *input, call.app.state->clock());
    if (!changed) return room_error(changed.error());
    return records::JsonText{records::reply_body(records::set_response(std::move(*changed)))};
  });
}

Reply delete_set(const CommandCall& call) {
  auto set_id = require_arg<std::int64_t>(call, "setId");
  if (!set_id) return set_id.error();
  return with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) {
    return session_reply(workouts::delete_workout_set(conn, caller, *set_id, call.app.state->clock()));
  });
}

std::string saved_workout_reply(workouts::PersistedWorkout saved) {
  std::string out;
  json::ObjectWriter reply(out);
  json::write(reply.key("session"), records::session_response(std::move(saved.session)));
  reply.field_u64("sets_created", saved.sets_created);
  reply.field_u64("record_sets", saved.record_sets);
  reply.close();
  return out;
}

Reply save_note_workout(const CommandCall& call) {
  auto input = require_arg<workouts::SaveNoteWorkoutInput>(call, "input");
  if (!input) return input.error();
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto saved = workouts::save_workout_to_note(**conn, workouts::fitness_caller_of(state), *input);
  if (!saved) return room_error(saved.error());
  if (auto sent = call.app.platform.events.emit(kWorkoutsUpdatedEvent, json::Value(nullptr)); !sent) {
    log::warn(workouts::kFitnessTarget, "Could not announce saved workout: {}", sent.error().to_string());
  }
  return records::JsonText{saved_workout_reply(std::move(*saved))};
}

Reply add_sets(const CommandCall& call) {
  auto inputs = require_arg<std::vector<records::AddSetInput>>(call, "inputs");
  if (!inputs) return inputs.error();
  auto session_id = workouts::checked_batch_session(*inputs);
  if (!session_id) return room_error(session_id.error());
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  auto stored = workouts::add_set_batch(**conn, workouts::fitness_caller_of(state), *session_id, *inputs, state.clock());
  if (!stored) return room_error(stored.error());

  std::string out;
  json::ObjectWriter reply(out);
  json::write(reply.key("sets"), records::collect_set_responses(std::move(stored->sets)));
  json::write(reply.key("session"), records::session_response(std::move(stored->session)));
  reply.close();
  return records::JsonText{std::move(out)};
}

Reply override_block_rounds(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  auto block_index = require_arg<std::int32_t>(call, "blockIndex");
  if (!block_index) return block_index.error();
  auto rounds = require_arg<std::int32_t>(call, "rounds");
  if (!rounds) return rounds.error();
  const app::AppState& state = *call.app.state;
  auto sets = workouts::override_block_rounds_of(*state.db(), workouts::fitness_caller_of(state), *session_id, *block_index, *rounds,
                                       state.clock());
  if (!sets) return room_error(sets.error());

  // The correction is worth keeping in the interaction log, but the rounds are changed whether or not it is.
  if (auto logs = state.agent().configured_lifecycle_manager()) {
    const std::vector<std::string> actions{"override_rounds"};
    (void)logs->log_interaction("workout-review",
                                fmt::format("session_id={}, block_index={}", *session_id, *block_index),
                                fmt::format("override_rounds={}", *rounds), actions);
  }
  return records::JsonText{records::reply_body(records::collect_set_responses(std::move(*sets)))};
}

Reply reorder_block_sequence(const CommandCall& call) {
  auto session_id = require_arg<std::int64_t>(call, "sessionId");
  if (!session_id) return session_id.error();
  auto block_index = require_arg<std::int32_t>(call, "blockIndex");
  if (!block_index) return block_index.error();
  auto order = require_arg<std::vector<std::int32_t>>(call, "sequenceOrder");
  if (!order) return order.error();
  const app::AppState& state = *call.app.state;
  auto sets = with_fitness_connection(call, [&](db::Connection& conn, const workouts::FitnessCaller& caller) -> Reply {
    auto reordered = workouts::reorder_block_sequence_of(conn, caller, *session_id, *block_index, *order);
    if (!reordered) return room_error(reordered.error());
    return records::JsonText{records::reply_body(records::collect_set_responses(std::move(*reordered)))};
  });
  if (!sets) return sets;
  // The correction is worth keeping in the interaction log, but the order is changed whether or not it is.
  if (auto logs = state.agent().configured_lifecycle_manager()) {
    const std::vector<std::string> actions{"reorder_sequence"};
    (void)logs->log_interaction("workout-review",
                                fmt::format("session_id={}, block_index={}", *session_id, *block_index),
                                fmt::format("reorder_sequence=[{}]", fmt::join(*order, ", ")), actions);
  }
  return sets;
}

// The limit of a listing: 10 when absent, then within 1..1000.
std::uint64_t effective_limit(std::optional<std::uint64_t> limit) {
  return std::clamp(limit.value_or(kDefaultListLimit), std::uint64_t{1}, kMaxListLimit);
}

Reply list_workouts(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  const app::AppState& state = *call.app.state;
  const workouts::FitnessCaller caller = workouts::fitness_caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  auto sessions = fitness::workout_repo::list_sessions(**conn, caller.user_id, caller.owner_key, effective_limit(*limit));
  if (!sessions) return room_error(workouts::fitness_failure(sessions.error()));
  std::vector<records::SessionResponse> out;
  out.reserve(sessions->size());
  for (auto& session : *sessions) out.push_back(records::session_response(std::move(session)));
  return records::JsonText{records::reply_body(out)};
}

Reply pr_list_reply(workouts::WorkoutResult<std::vector<fitness::personal_record::Model>> rows) {
  if (!rows) return room_error(rows.error());
  std::vector<records::PRResponse> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(records::pr_response(std::move(row)));
  return records::JsonText{records::reply_body(out)};
}

Reply get_current_prs(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  return pr_list_reply(workouts::current_personal_records(**conn, workouts::fitness_caller_of(state)));
}

Reply get_recent_prs(const CommandCall& call) {
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  const app::AppState& state = *call.app.state;
  const workouts::FitnessCaller caller = workouts::fitness_caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  auto rows = fitness::pr_repo::list_recent(**conn, caller.user_id, caller.owner_key, effective_limit(*limit));
  if (!rows) return room_error(workouts::fitness_failure(rows.error()));
  return pr_list_reply(std::move(*rows));
}

Reply get_exercise_prs(const CommandCall& call) {
  auto exercise_id = require_arg<std::int64_t>(call, "exerciseId");
  if (!exercise_id) return exercise_id.error();
  const app::AppState& state = *call.app.state;
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  return pr_list_reply(workouts::exercise_personal_records(**conn, workouts::fitness_caller_of(state), *exercise_id));
}

Reply backfill_prs(const CommandCall& call) {
  const app::AppState& state = *call.app.state;
  const workouts::FitnessCaller caller = workouts::fitness_caller_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return room_error(workouts::database_failure(conn.error()));
  auto record_sets = workouts::rebuild_personal_records(**conn, caller, state.clock());
  if (!record_sets) return room_error(record_sets.error());
  log::info(workouts::kFitnessTarget, "Backfilled {} PRs for user {}", *record_sets, caller.user_id);
  return records::JsonText{std::to_string(*record_sets)};
}

Reply get_coach_motivation(const CommandCall& call) {
  return records::JsonText{records::reply_body(std::string(workouts::coach_line(call.app.state->clock().now())))};
}

}  // namespace

void register_fitness_commands(CommandRegistry& registry) {
  // get_active_workout {} -> the caller's open SessionResponse (the latest started), or null.
  registry.add("get_active_workout", on_blocking_pool<get_active_workout>);
  // start_workout {input: {name?, sport_type?}} -> the new SessionResponse; "Already have active session: {id}",
  // "Unknown workout sport: {key}".
  registry.add("start_workout", on_blocking_pool<start_workout>);
  // get_workout_session {sessionId} -> SessionResponse; "Workout session not found" also for another owner's.
  registry.add("get_workout_session", on_blocking_pool<get_workout_session>);
  // get_workout_session_by_note {noteId} -> the caller's latest session of the note, or null.
  registry.add("get_workout_session_by_note", on_blocking_pool<get_workout_session_by_note>);
  // end_workout {sessionId} -> the ended SessionResponse; "Session already ended".
  registry.add("end_workout", on_blocking_pool<end_workout>);
  // update_workout_sport {sessionId, sportType} -> the corrected SessionResponse of an ended session; emits
  // "workouts-updated".
  registry.add("update_workout_sport", on_blocking_pool<update_workout_sport>);
  // create_exercise {input: {name, category?, equipment?}} -> the visible ExerciseResponse of that name (a
  // catalogue alias gives the catalogue exercise), created when there is none.
  registry.add("create_exercise", on_blocking_pool<create_exercise>);
  // list_exercises {} -> [ExerciseResponse] with catalogue aliases; seeds the catalogue and folds custom
  // exercises that are catalogue aliases (then emits "workouts-updated").
  registry.add("list_exercises", on_blocking_pool<list_exercises>);
  // parse_workout_voice {text} -> [ParsedSet]: the backend's extraction when signed in and allowed, else the
  // local parser's sets; nothing is stored.
  registry.add("parse_workout_voice", on_blocking_pool<parse_workout_voice>);
  // get_workout_sets {sessionId} -> [SetResponse] of the caller's session, oldest first.
  registry.add("get_workout_sets", on_blocking_pool<get_workout_sets>);
  // add_set {input: AddSetInput} -> the new SetResponse (its is_pr after the rebuild); the session must be open.
  registry.add("add_set", on_blocking_pool<add_set>);
  // update_set {input: {set_id, reps?, weight_kg?, rpe?, duration_seconds?, distance_meters?, is_warmup}} -> the
  // changed SetResponse; absent measurements are cleared.
  registry.add("update_set", on_blocking_pool<update_set>);
  // delete_set {setId} -> the set's SessionResponse after the deletion; its records are rebuilt.
  registry.add("delete_set", on_blocking_pool<delete_set>);
  // save_note_workout {input: SaveNoteWorkoutInput} -> {"session","sets_created","record_sets"}; stores the
  // editor's workout in the note's metadata and replaces the note's workout session; emits "workouts-updated".
  registry.add("save_note_workout", save_note_workout);
  // add_sets {inputs: [AddSetInput] (1..120, one session)} -> {"sets","session"}; stores them in one
  // transaction with the records of their exercises rebuilt; the session must be open.
  registry.add("add_sets", add_sets);
  // override_block_rounds {sessionId, blockIndex 1..1000, rounds 1..20} -> every set of the session; the
  // block becomes `rounds` copies of its first round; logged as a "workout-review" interaction.
  registry.add("override_block_rounds", override_block_rounds);
  // reorder_block_sequence {sessionId, blockIndex 1..1000, sequenceOrder: the block's numbers in their new
  // order, 1..120} -> the block's sets; every round follows the new order; logged as a "workout-review".
  registry.add("reorder_block_sequence", on_blocking_pool<reorder_block_sequence>);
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
