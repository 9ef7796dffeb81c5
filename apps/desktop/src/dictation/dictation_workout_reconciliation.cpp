/*
 * Makes a note's content type, tags and workout data agree, then stores the workout as a session.
 * reconcile_dictation_workout works in memory: it fills missing data from the parser, downgrades a
 * workout without metrics and derives missing blocks. workout_session_sync_applies must hold
 * before sync_dictation_workout_session is called, because the sync reads the workout data without
 * checking that it is there. The sync then completes the same ReconciledWorkout with its counts
 * and review mark.
 */
#include "dictation/dictation_workout_reconciliation.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "dictation/dictation_failure.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_presets.h"
#include "enrichment/heuristic_extraction.h"
#include "workouts/capture_workout.h"
#include "workouts/note_workout.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/expected.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/record.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"

namespace orlix::dictation {
namespace {

// An absent value and a zero both count as not measured, so an exercise with 0 sets and no other
// value has no metrics.
template <class T>
bool above_zero(const std::optional<T>& value) {
  return value && *value > T{0};
}

bool named(std::string_view name) { return !text::is_blank(name); }

bool has_tag_named(const std::vector<ai::Tag>& tags, std::string_view name) {
  return std::any_of(tags.begin(), tags.end(),
                     [&](const ai::Tag& tag) { return text::equals_ignoring_ascii_case(tag.name, name); });
}

// Called once parsed data has been put in. A note already typed as a workout keeps its tags
// untouched; a promoted one gets the two tags unless it has them in any ASCII case, and a tag
// already there keeps its confidence.
void promote_to_workout(ReconciledWorkout& out, std::int64_t note_id) {
  if (out.content_type == ai::NoteContentType::Workout) {
    log::info(kDictationTarget, "Dictation background extraction enriched workout_data using parser fallback "
                                "note_id={}", note_id);
    return;
  }
  out.content_type = ai::NoteContentType::Workout;
  if (!has_tag_named(out.tags, "workout")) {
    out.tags.push_back({.name = "workout", .confidence = kPromotedWorkoutTagConfidence});
  }
  if (!has_tag_named(out.tags, "fitness")) {
    out.tags.push_back({.name = "fitness", .confidence = kPromotedFitnessTagConfidence});
  }
  log::info(kDictationTarget, "Dictation background extraction promoted content_type to workout using parser "
                              "fallback note_id={}", note_id);
}

void downgrade_workout(ReconciledWorkout& out, std::string_view transcript, std::size_t action_items,
                       std::int64_t note_id) {
  ai::NoteContentType downgraded =
      enrichment::infer_content_type_heuristic(transcript, nullptr, action_items);
  // The heuristic reads the transcript alone and may answer Workout again, which would undo the
  // downgrade; Other is used then.
  if (downgraded == ai::NoteContentType::Workout) downgraded = ai::NoteContentType::Other;
  out.content_type = downgraded;
  // With the data gone, the later step that derives blocks is skipped too.
  out.workout.reset();
  std::erase_if(out.tags, [](const ai::Tag& tag) { return is_workout_tag_name(tag.name); });
  log::info(kDictationTarget, "Dictation background extraction downgraded workout classification (missing "
                              "structured workout data) note_id={} downgraded_content_type={}",
            note_id, json::enum_name(downgraded));
}

// The session write itself: the sets written and whether an earlier session went.
DictationResult<workouts::PersistedWorkout> store_session(db::Connection& conn, const WorkoutSessionTarget& target,
                                                          const ai::WorkoutData& workout, bool& replaced,
                                                          const time::Clock& clock) {
  using Kind = DictationFailureKind;
  auto earlier = fitness::workout_repo::get_session_by_note(conn, target.user_id, target.owner_key, target.note_id);
  if (!earlier) {
    return DictationFailure(Kind::Store, fmt::format("Failed to inspect workout history for note {}: ", target.note_id),
                            earlier.error());
  }
  // Read before the write, since afterwards the note's session would be the new one.
  replaced = earlier->has_value();
  // The catalogue is prepared before the locks are taken, which keeps the time they are held
  // short.
  if (auto seeded = fitness::exercise_repo::ensure_catalog_seeded(conn, fitness::catalog_exercises()); !seeded) {
    return DictationFailure(Kind::Store, "Failed to prepare exercise catalogue: ", seeded.error());
  }
  // Note content first, then records: code that takes both locks must keep this order or risk a
  // deadlock. The transaction is declared after them, so it is destroyed before they are released,
  // on the failure paths too.
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return DictationFailure(Kind::Store, "Failed to begin workout update: ", tx.error());
  auto persisted = workouts::persist_note_workout(conn, target.owner_key, workout, target.user_id, target.note_id,
                                                  target.session_name, true, clock);
  if (!persisted) return failure_as(Kind::Store, persisted.error());
  if (auto committed = tx->commit(); !committed) {
    return DictationFailure(Kind::Store, "Failed to commit workout update: ", committed.error());
  }
  return std::move(*persisted);
}

}  // namespace

// An exercise needs a name and one value above zero, or notes that are not blank: "Squat" with 5
// reps counts, 5 reps without a name do not. A block counts by its rounds alone, even with no
// named item.
bool workout_data_has_structured_metrics(const std::optional<ai::WorkoutData>& workout) {
  if (!workout) return false;
  for (const auto& e : workout->exercises) {
    if (!named(e.name)) continue;
    if (above_zero(e.sets) || above_zero(e.reps) || above_zero(e.weight_kg) || above_zero(e.duration_seconds) ||
        above_zero(e.distance_meters) || (e.notes && !text::is_blank(*e.notes))) {
      return true;
    }
  }
  for (const auto& block : workout->blocks) {
    if (above_zero(block.rounds)) return true;
    for (const auto& item : block.items) {
      if (!named(item.exercise)) continue;
      if (above_zero(item.reps) || above_zero(item.weight_kg) || above_zero(item.duration_seconds) ||
          above_zero(item.distance_meters) || above_zero(item.height_meters) || above_zero(item.calories)) {
        return true;
      }
    }
  }
  return false;
}

ReconciledWorkout reconcile_dictation_workout(std::string_view transcript, std::int64_t note_id,
                                              const records::CoreExtraction& extraction, const time::Clock& clock) {
  ReconciledWorkout out{.content_type = extraction.content_type,
                        .tags = extraction.tags,
                        .workout = extraction.workout_data,
                        .source = std::string(records::source_label(extraction.source))};
  // The parser only fills a gap. Data the extraction did deliver, even without metrics, is not
  // replaced by it.
  if (!out.workout) {
    if (auto parsed = enrichment::build_workout_data_from_parser(transcript, clock)) {
      out.workout = std::move(parsed);
      out.parser_fallback = true;
      promote_to_workout(out, note_id);
    }
  }
  // This also catches a note just promoted: parsed data without metrics loses the workout type
  // again.
  if (!workout_data_has_structured_metrics(out.workout) && out.content_type == ai::NoteContentType::Workout) {
    downgrade_workout(out, transcript, extraction.action_items.size(), note_id);
  }
  if (out.workout && out.workout->blocks.empty()) {
    if (auto blocks = workouts::derive_workout_blocks_from_transcript(transcript)) {
      out.workout->blocks = std::move(*blocks);
      out.review = true;
      out.source = "fallback";
    }
  }
  // Measured last, since derived blocks can add the first metrics: a block of 3 rounds is enough.
  out.structured = workout_data_has_structured_metrics(out.workout);
  return out;
}

// `structured` is true only when workout data is present, which is what makes the sync's
// dereference valid.
bool workout_session_sync_applies(const ReconciledWorkout& workout) {
  return workout.structured && workout.content_type == ai::NoteContentType::Workout;
}

bool sync_dictation_workout_session(db::Connection& conn, const WorkoutSessionTarget& target,
                                    ReconciledWorkout& workout, const time::Clock& clock) {
  bool replaced = false;
  auto stored = store_session(conn, target, *workout.workout, replaced, clock);
  if (!stored) {
    log::warn(kDictationTarget, "Failed to sync dictation workout session note_id={} error={}", target.note_id,
              log::untrusted(stored.error().text()));
    workout.review = true;
    return false;
  }
  workout.sets_written = stored->sets_created;
  workout.sessions_replaced = replaced ? 1 : 0;
  // Replaces the "fallback" that derived blocks may have set: the parser as the origin of the
  // whole workout takes precedence.
  if (workout.parser_fallback) {
    workout.review = true;
    workout.source = "parser";
  }
  // A session stored without any set returns false, as a failure does; only the failure is logged
  // here.
  return workout.sets_written > 0;
}

}  // namespace orlix::dictation
