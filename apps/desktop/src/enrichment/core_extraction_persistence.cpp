/*
 * Turns one extraction record into a single write on a note that already exists.
 * persist_core_extraction reads the note, picks the workout, derives the note type from it, builds
 * a metadata update and may overlay the backend's formatted text before merging it all with the
 * stored metadata. The content revision read at the start travels with the write, because the
 * format pass in between can take long enough for the user to edit the note. Tags and the workout
 * event follow only a write that was applied.
 */
#include "enrichment/core_extraction_persistence.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/capture_delivery_fence.h"
#include "cloud/cloud_format_result.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/detected_note_type.h"
#include "enrichment/extraction_log_target.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/note_metadata_merge.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/tags.h"
#include "platform/event_sink.h"
#include "workouts/capture_workout.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kMeetingSchemaVersion = "operational-v4";

// With no workout the other fields stay empty too. The manual mark steers two later steps:
// metadata_update leaves the workout out, and the write is told that it comes from a flat list.
struct WorkoutChoice {
  std::optional<ai::WorkoutData> workout;
  std::optional<std::string> source;  // workoutSource
  std::optional<bool> review;         // workoutReview
  bool manual = false;
};

// Only the rules give "fallback"; a record from any other source counts as "ai".
std::string extracted_workout_source(records::CoreExtractionSource source) {
  return source == records::CoreExtractionSource::Heuristic ? "fallback" : "ai";
}

// A workout the user entered stays as it is; otherwise the record's, with circuit blocks read from the
// transcript when the record has none (marked for review then).
WorkoutChoice choose_workout(const ai::NoteMetadata& existing, const records::CoreExtraction& extraction,
                             const std::optional<CloudExtractionContext>& cloud) {
  // Both conditions are needed: a note marked "manual" that holds no workout falls through to the
  // record's workout.
  if (existing.workout_source == "manual" && existing.workout) {
    return {.workout = existing.workout, .source = "manual", .review = false, .manual = true};
  }
  if (!extraction.workout_data) return {};
  WorkoutChoice choice{.workout = extraction.workout_data, .source = extracted_workout_source(extraction.source)};
  // The transcript comes with the cloud context, so without one the blocks stay empty. Example: a
  // cloud record with a workout but no blocks starts as "ai" with review unset; if blocks are
  // derived it becomes "fallback" with review true, otherwise it stays as it was.
  if (extraction.workout_data->blocks.empty() && cloud) {
    if (auto blocks = workouts::derive_workout_blocks_from_transcript(cloud->transcript)) {
      choice.workout->blocks = std::move(*blocks);
      choice.source = "fallback";
      choice.review = true;
    }
  }
  return choice;
}

ai::NoteMetadata metadata_update(const records::CoreExtraction& extraction, const WorkoutChoice& workout) {
  ai::NoteMetadata update;
  update.analysis_provider = std::string(records::source_label(extraction.source));
  update.pipeline_version = extraction.prompt_version;
  update.project_hint = extraction.project_hint;
  update.action_items = ai::action_items_to_note_action_items(extraction.action_items);
  update.task_proposals = ai::action_items_to_task_proposals(extraction.action_items);
  // A workout the user entered is already stored; handing it to the merge again would append its exercises to
  // themselves.
  if (!workout.manual) update.workout = workout.workout;
  update.workout_source = workout.source;
  update.workout_review = workout.review;
  if (extraction.meeting_recap) fill_meeting_recap_fields(update, *extraction.meeting_recap);
  return update;
}

bool is_meeting_or_workout(db::NoteType type) { return type == db::NoteType::Meeting || type == db::NoteType::Workout; }

// The backend's formatting of the transcript, under the scope's privacy lock and checks.
Expected<cloud::CloudFormatResult, cloud::CloudError> format_pass(const CloudExtractionContext& cloud,
                                                                   const ProcessingScope& scope) {
  // Taken before the check and held until the backend call returns, so a writer that waits for
  // this lock cannot slip in between the check and the request. The validator lets the client
  // repeat the same checks.
  const auto lock = extraction::read_privacy_lock(scope);
  if (auto stopped = scope.check()) return *stopped;
  return cloud.cloud.format_with_validator(cloud::CloudFormatRequest{.text = cloud.transcript}, cloud.access_token,
                                           scope.validator(), cloud.stop);
}

// Each tag stands alone: one that cannot be created is skipped and the loop goes on. A tag exactly
// at kMinTagConfidence is kept, as only lower values are dropped.
void add_tags(db::Connection& conn, std::int64_t note_id, const std::vector<ai::Tag>& tags) {
  const db::TagRepository repository;
  for (const auto& tag : tags) {
    if (tag.confidence < kMinTagConfidence) continue;
    auto stored = repository.get_or_create(conn, tag.name, std::nullopt);
    if (!stored) {
      log::warn(kExtractionTarget, "Failed to create/get tag '{}': {}", log::untrusted(tag.name),
                log::untrusted(stored.error().to_string()));
      continue;
    }
    (void)repository.attach_to_note(conn, note_id, stored->id);  // already linked: nothing to do
  }
}

// The fence wins when both targets are given; with neither, nothing is sent.
void announce_workouts_updated(const ExtractionEventSink& sink) {
  if (sink.fence != nullptr) {
    sink.fence->emit("workouts-updated");
  } else if (sink.events != nullptr) {
    (void)sink.events->emit("workouts-updated", json::Value());
  }
}

}  // namespace

void fill_meeting_recap_fields(ai::NoteMetadata& update, const ai::OperationalMeetingRecap& recap) {
  update.formatted_text = recap.render_detailed_recap();
  update.meeting_schema_version = std::string(kMeetingSchemaVersion);
  update.objective = recap.objective;
  update.next_step = recap.next_step;
  update.decisions = recap.decisions;
  update.open_points = recap.open_points;
  update.participants = recap.participants;
  update.topic_recaps = recap.topic_recaps;
  update.speaker_resolutions = recap.speaker_resolutions;
  update.ai_speaker_names = recap.ai_speaker_names();
}

EnrichmentResult<void> persist_core_extraction(const CoreExtractionWrite& write) {
  const db::NoteRepository notes;
  auto loaded = notes.get_by_id(write.db, write.owner_key, write.note_id);
  // Two layers to unpack: the outer one is a database error, the inner one is empty when no such
  // note exists for this owner.
  if (!loaded) return store_failure(loaded.error());
  if (!*loaded) return EnrichmentFailure(EnrichmentFailureKind::NotFound, "Note not found");
  const db::note::Model& note = **loaded;

  // Missing or unreadable metadata counts as empty here, which only affects the choice of workout;
  // the merge below gets the stored metadata itself.
  const ai::NoteMetadata existing = ai::parse_note_metadata_opt(note.metadata).value_or(ai::NoteMetadata{});
  const records::CoreExtraction& extraction = write.extraction;
  const WorkoutChoice workout = choose_workout(existing, extraction, write.cloud);
  // A workout outweighs the detected content type: a record typed Task that carries workout data
  // makes the note a Workout.
  const db::NoteType detected = workout.workout ? db::NoteType::Workout : note_type_for_content(extraction.content_type);
  ai::NoteMetadata update = metadata_update(extraction, workout);

  // Both the stored and the detected type must allow the pass: a voice note detected as a meeting
  // skips it. A meeting's formatted text is its rendered recap, which the pass would otherwise
  // overwrite.
  if (write.cloud && !is_meeting_or_workout(note.note_type) && !is_meeting_or_workout(detected)) {
    if (auto formatted = format_pass(*write.cloud, write.scope)) {
      update.template_name = formatted->detected_mode;
      // In redact mode only the mode, confidence and provider of the pass are kept.
      if (!write.cloud->redact_mode) update.formatted_text = formatted->formatted;
      update.template_confidence = formatted->confidence;
      update.format_provider = "cloud_proxy";
      update.format_model = "cloud-proxy";
    } else {
      log::warn(kExtractionTarget, "Cloud format pass failed; keeping raw note_id={} error={}", write.note_id,
                log::untrusted(formatted.error().to_string()));
    }
  }

  // The revision is the one read at the start, so an edit made since then is noticed and the
  // result dropped. The workout pointer refers to the local choice, which lives until this
  // function ends. remove_workout tells whether the old metadata held a workout, whatever the
  // record brings.
  const AiNoteUpdate stored_update{
      .owner_key = write.owner_key,
      .starting_type = note.note_type,
      .user_id = write.user_id,
      .note_id = write.note_id,
      .expected_content_revision = note.content_revision,
      .title = extraction.title,
      .summary = extraction.summary,
      .embedding = extraction.embedding,
      .metadata = ai::merge_note_metadata(note.metadata, std::move(update)),
      .detected_type = detected,
      .workout = workout.workout ? &*workout.workout : nullptr,
      .workout_session_name = extraction.title,
      .workout_from_flat_list = workout.manual,
      .remove_workout = existing.workout.has_value()};
  auto outcome = persist_ai_note_and_fitness_update(write.db, stored_update, write.start_embedding);
  if (!outcome) return outcome.error();
  // Leaves before the tags, so that a record made from outdated text adds none to the edited note.
  if (*outcome == AiNoteOutcome::Skipped) return {};

  add_tags(write.db, write.note_id, extraction.tags);
  if (*outcome == AiNoteOutcome::AppliedWithFitnessChange) announce_workouts_updated(write.events);
  return {};
}

}  // namespace orlix::enrichment
