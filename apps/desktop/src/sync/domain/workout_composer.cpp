/*
 * Turns a stored workout session into the document that sync sends. compose_workout first asks for
 * the sync id of its note, then set_documents loads the sets, orders them, looks up their
 * exercises and gives each set its own sync id. Everything is finally serialized to JSON and
 * handed to written_document. The first failure ends the composition, so no document with parts
 * left out is produced.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "orlix/db/enum_texts.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/fitness/catalog.h"
#include "orlix/json/convert.h"
#include "orlix/sync/workout_document.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

// Block order: block, round and place in the round, then set number and id; a set without a block, round or
// place comes after those with one.
constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();

// Sets given as (block, round, place) (none, none, none), (0, 2, 1) and (0, 1, 2) come out as (0,
// 1, 2), (0, 2, 1) and the one without a block. The row id as last part settles ties, so the order
// does not depend on how the query returned the rows.
void sort_in_block_order(std::vector<fitness::workout_set::Model>& sets) {
  std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
    auto key = [](const fitness::workout_set::Model& s) {
      return std::tuple(s.block_index.value_or(kLast), s.round_number.value_or(kLast),
                        s.sequence_number.value_or(kLast), s.set_number, s.id);
    };
    return key(a) < key(b);
  });
}

// The catalogue id a catalogue exercise travels by: its own, else the entry of its canonical name.
std::optional<std::string> catalog_id_of(const fitness::exercise::Model& e) {
  // A stored catalogue id is taken as it is, without checking that the catalogue has it. The name
  // is tried only when there is none, and a name without a canonical form or entry gives no id.
  if (e.catalog_id) return e.catalog_id;
  const auto canonical = fitness::catalog::canonical_exercise_name(e.name);
  if (!canonical) return std::nullopt;
  for (const auto& entry : fitness::catalog_exercises()) {
    if (entry.name == *canonical) return entry.id;
  }
  return std::nullopt;
}

// Describes the exercise so that another device can find it: a custom one by the sync id of its
// link, a catalogue one by its catalogue id. At most one of the two is set. A catalogue exercise
// with no matching entry has neither and is described by name, category and equipment.
DomainResult<ExerciseDocument> exercise_reference(db::Connection& conn, const fitness::exercise::Model& e,
                                                  std::string_view scope) {
  ExerciseDocument out{std::nullopt, std::nullopt, e.name, std::string(db::enum_text(e.category)), e.equipment,
                       e.is_custom};
  if (e.is_custom) {
    auto link = db::LocalSyncRepository().ensure_entity_link(conn, scope, "exercise", e.id);
    if (!link) return database(std::move(link).error());
    out.custom_sync_id = std::move(link->object_id);
  } else {
    out.catalog_id = catalog_id_of(e);
  }
  return out;
}

// The values are matched to the document's fields by position. Many neighbours are of similar
// numeric kinds, so a swapped pair could compile unnoticed: a new field must take the same place
// here as in its declaration.
FitnessSetDocument set_document(const fitness::workout_set::Model& s, std::string sync_id, ExerciseDocument exercise) {
  return {std::move(sync_id), std::move(exercise), s.set_number, s.block_index, s.block_label, s.round_number,
          s.sequence_number, s.reps, s.weight_kg, s.rpe, s.rir, s.tempo, s.duration_seconds, s.distance_meters,
          s.height_meters, s.pace_sec_per_km, s.speed_kmh, s.split_time_seconds, s.rest_seconds, s.heart_rate_avg,
          s.heart_rate_max, s.power_watts, s.calories, s.cadence_rpm, s.stroke_rate, s.stroke_count, s.swolf,
          s.rowing_spm, s.drag_factor, s.is_warmup, s.is_failed, s.notes, s.created_at, std::nullopt};
}

DomainResult<std::vector<FitnessSetDocument>> set_documents(db::Connection& conn, std::int64_t session_id,
                                                            std::string_view scope) {
  auto sets = rows::workout_sets(conn, session_id);
  if (!sets) return database(std::move(sets).error());
  sort_in_block_order(*sets);
  // An exercise used in several sets appears here once per set; the map below has one entry per
  // exercise id.
  std::vector<std::int64_t> exercise_ids;
  for (const auto& s : *sets) exercise_ids.push_back(s.exercise_id);
  auto exercises = rows::exercises(conn, exercise_ids);
  if (!exercises) return database(std::move(exercises).error());
  // Points into the `exercises` vector, which therefore must stay alive and unchanged until the
  // loop over the sets is done.
  std::map<std::int64_t, const fitness::exercise::Model*> by_id;
  for (const auto& e : *exercises) by_id[e.id] = &e;

  const db::LocalSyncRepository links;
  std::vector<FitnessSetDocument> out;
  out.reserve(sets->size());
  for (const auto& s : *sets) {
    // One set without its exercise row fails the whole workout instead of being skipped, since a
    // shorter list would look like a complete workout.
    auto exercise = by_id.find(s.exercise_id);
    // workout_sets.exercise_id has no foreign key: the exercise row may be gone.
    if (exercise == by_id.end()) return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
    auto reference = exercise_reference(conn, *exercise->second, scope);
    if (!reference) return std::move(reference).error();
    // Links are per set, under the kind "fitness_set", so each set keeps an identity apart from
    // its workout's.
    auto link = links.ensure_entity_link(conn, scope, "fitness_set", s.id);
    if (!link) return database(std::move(link).error());
    out.push_back(set_document(s, std::move(link->object_id), std::move(*reference)));
  }
  return out;
}

}  // namespace

DomainResult<ComposedDocument> compose_workout(db::Connection& conn, const fitness::workout_session::Model& w,
                                               const db::sync_entity_link::Model& link,
                                               std::string_view account_scope) {
  // An empty note_id does not yet mean "no note": the lookup falls back to a note that was named
  // on receipt and has not arrived, so sending the workout does not erase that reference.
  auto note_sync_id = composed_reference(conn, account_scope, Reference::WorkoutNote, w.id, w.note_id);
  if (!note_sync_id) return std::move(note_sync_id).error();
  auto sets = set_documents(conn, w.id, account_scope);
  if (!sets) return std::move(sets).error();
  const WorkoutDocument document{link.object_id,
                                 std::move(*note_sync_id),
                                 w.name,
                                 std::string(db::enum_text(w.sport_type)),
                                 w.workout_date,
                                 w.timezone_id,
                                 w.utc_offset_minutes,
                                 w.started_at,
                                 w.ended_at,
                                 w.duration_seconds,
                                 w.notes,
                                 w.created_at,
                                 std::move(*sets)};
  // A workout still running has no end, so its start time is passed instead: started at 09:00 with
  // no end gives 09:00, ended at 10:15 gives 10:15.
  return written_document(link, SyncObjectKind::Workout, json::to_text(document), w.ended_at.value_or(w.started_at));
}

}  // namespace orlix::sync::domain
