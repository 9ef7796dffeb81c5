#include "dictation/dictation_background_extraction.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/privacy_settings.h"
#include "auth_store/auth_store.h"
#include "dictation/dictation_failure.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_task_proposals.h"
#include "dictation/dictation_workout_reconciliation.h"
#include "dictation/text_length.h"
#include "enrichment/ai_note_persistence.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/core/expected.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/tags.h"
#include "orlix/json/record.h"

namespace orlix::dictation {
namespace {

using records::CoreExtraction;
using enrichment::ProcessingScope;

// What the run leaves on the note's status at its end; none leaves the status as it is (the note is gone). A
// failure is kept as the note's processing error, in its display text.
struct StatusAtEnd {
  db::ProcessingStatus status = db::ProcessingStatus::Completed;
  std::optional<DictationFailure> failure;
};
const StatusAtEnd kCompleted{};

StatusAtEnd failed_status(DictationFailure failure) { return {db::ProcessingStatus::Failed, std::move(failure)}; }

// What the run reads of the application state once, at its start.
struct RunSnapshot {
  std::shared_ptr<db::ConnectionPool> db;
  std::int64_t user_id = 0;
  const cloud::CloudClient* cloud = nullptr;
  std::shared_ptr<const ai::AiProcessor> processor;
  std::optional<std::string> access_token;
  enrichment::ProcessingScope scope;
  const time::Clock* clock = nullptr;
};

// The backend's token only while the dictation's account is still signed in, in the same session, and outbound
// text is allowed; otherwise the cascade starts at the local stage.
std::optional<std::string> access_token_for(const app::AppState& state, const app::CaptureOwnerContext& owner) {
  const auth::AuthStore& store = *state.auth_store();
  if (app::outbound_calls_blocked(state)) return std::nullopt;
  if (store.local_owner_key() != owner.owner_key || store.clerk_session_generation() != owner.session_generation) {
    return std::nullopt;
  }
  return store.get_access_token_for_generation(owner.session_generation);
}

RunSnapshot take_snapshot(const app::AppState& state, const DictationExtractionJob& job) {
  const app::CaptureOwnerContext& owner = job.fence.owner();
  return RunSnapshot{.db = state.db(),
                     .user_id = state.user().id,
                     .cloud = &state.cloud_client(),
                     .processor = *state.ai_processor()->read(),
                     .access_token = access_token_for(state, owner),
                     .scope = enrichment::ProcessingScope{.owner_key = owner.owner_key,
                                              .session_generation = owner.session_generation,
                                              .session = state.auth_store(),
                                              .privacy_generation = state.capture().privacy_generation(),
                                              .privacy_generation_at_start = job.privacy_generation_at_capture,
                                              .privacy_lock = state.capture().privacy_lock()},
                     .clock = &state.clock()};
}

void set_status(db::ConnectionPool& pool, const DictationExtractionJob& job, const StatusAtEnd& end) {
  auto conn = pool.acquire();
  if (!conn) return;
  const std::optional<std::string> error = end.failure ? std::optional(end.failure->text()) : std::nullopt;
  auto updated =
      db::NoteRepository().update_processing_status(**conn, job.owner_key, job.note_id, end.status, error);
  if (!updated) {
    log::warn(kDictationTarget, "Failed to update dictation note {} processing status: {}", job.note_id,
              updated.error().to_string());
  }
}

// Marks the note processing and gives its content revision then: the revision the final write compares, so that
// an edit the user makes while the extraction runs is kept. None when the write failed.
std::optional<std::int64_t> mark_processing(db::ConnectionPool& pool, const DictationExtractionJob& job) {
  auto conn = pool.acquire();
  if (!conn) return std::nullopt;
  auto marked = db::NoteRepository().update_processing_status(**conn, job.owner_key, job.note_id,
                                                              db::ProcessingStatus::Processing, std::nullopt);
  if (!marked) return std::nullopt;
  return marked->content_revision;
}

std::string utc_text(time::Timestamp at) { return time::format_timestamp(at, time::UtcDesignator::PlusZero); }

// The note type a voice, keyboard or plain note takes from its content; none for the other notes and contents.
std::optional<db::NoteType> note_type_update(db::NoteType current, ai::NoteContentType content, bool structured) {
  if (current != db::NoteType::Voice && current != db::NoteType::Keyboard && current != db::NoteType::Note) {
    return std::nullopt;
  }
  switch (content) {
    case ai::NoteContentType::Meeting:
      return db::NoteType::Meeting;
    case ai::NoteContentType::Task:
      return db::NoteType::Task;
    case ai::NoteContentType::Workout:
      if (structured) return db::NoteType::Workout;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

json::Value detected_tag_names(const std::vector<ai::Tag>& tags) {
  json::Value names = json::Value::array();
  for (const auto& tag : tags) {
    const std::string_view name = text::trim_white_space(tag.name);
    if (!name.empty()) names.push_back(std::string(name));
  }
  return names;
}

struct ExtractionTimes {
  time::Timestamp started;
  time::Timestamp completed;
};

// The note's metadata with the run's keys set: `stored` when it is a JSON object, else a new one.
std::string metadata_text(const std::optional<std::string>& stored, const DictationExtractionJob& job,
                          const records::CoreExtraction& extraction, const ReconciledWorkout& workout,
                          const DictationTaskOutcome& tasks, const ExtractionTimes& times,
                          std::int64_t recording_duration_ms) {
  json::Value m = json::Value::object();
  if (stored) {
    auto parsed = json::parse_value(*stored);
    if (parsed && parsed->is_object()) m = std::move(*parsed);
  }
  const auto duration_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(times.completed - times.started).count();
  m["rawText"] = job.transcript;
  m["detectedContentType"] = std::string(json::enum_name(workout.content_type));
  m["detectedTags"] = detected_tag_names(workout.tags);
  m["pipelineVersion"] = kDictationPipelineVersion;
  m["extractionSource"] = std::string(records::source_label(extraction.source));
  m["processingStartedAt"] = utc_text(times.started);
  m["processingCompletedAt"] = utc_text(times.completed);
  m["processingDurationMs"] = duration_ms < 0 ? 0 : duration_ms;
  m["actionItems"] = tasks.action_items;
  m["workout"] = workout.workout ? ai::WorkoutData::serialize(*workout.workout) : json::Value(nullptr);
  m["workoutReview"] = workout.review;
  m["workoutSource"] = workout.source;
  m["workoutSessionSynced"] = workout.sets_written > 0;
  m["workoutSessionSets"] = workout.sets_written;
  m["workoutSessionParserFallback"] = workout.parser_fallback;
  m["workoutSessionsDeletedBeforeSync"] = workout.sessions_replaced;
  m["taskAutoSyncEnabled"] = tasks.enabled;
  m["taskAutoSyncRequested"] = tasks.requested;
  m["taskAutoSyncLongMeetingEligible"] = tasks.long_meeting_eligible;
  m["taskAutoSyncReason"] = tasks.reason;
  m["taskAutoSyncMeetingMinDurationMs"] = kLongMeetingMinDurationMs;
  m["noteDurationMs"] = recording_duration_ms < 0 ? 0 : recording_duration_ms;
  m["taskProposals"] = tasks.proposals;
  if (tasks.auto_synced) {
    m["taskProposalsAutoSynced"] = true;
    m["taskProposalsSyncedCount"] = tasks.synced_count;
  } else {
    m.erase("taskProposalsAutoSynced");
    m.erase("taskProposalsSyncedCount");
  }
  m["projectHint"] = extraction.project_hint ? json::Value(*extraction.project_hint) : json::Value(nullptr);
  if (tasks.linked_project_id) {
    m["projectResolvedId"] = *tasks.linked_project_id;
  } else {
    m.erase("projectResolvedId");
  }
  return json::json_value_to_string(m);
}

// The note as read after the extraction (with the revision of the run's start): what the final write compares
// and what the workout and task steps need.
struct NoteAtRead {
  std::int64_t content_revision = 0;
  std::int64_t duration_ms = 0;
  std::optional<std::int64_t> project_id;
  db::NoteType note_type = db::NoteType::Keyboard;
  std::optional<std::string> metadata;
};

// The guarded write: under the read side of the privacy-operation lock (so a privacy change cannot run between
// the check and the write) and NOTE_CONTENT_MUTATION_LOCK. A note edited since it was read (or gone) takes only
// the embedding and the completed status; a meeting keeps its content whatever happens.
StatusAtEnd write_note(db::Connection& conn, const RunSnapshot& snap, const DictationExtractionJob& job,
                       const NoteAtRead& read, db::NoteAiResult full, bool& written) {
  auto privacy = enrichment::extraction::read_privacy_lock(snap.scope);
  if (snap.scope.check()) {
    log::info(kDictationTarget, "Dictation extraction result discarded after its policy or account scope changed "
                                "note_id={}", job.note_id);
    return kCompleted;
  }
  std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  const db::NoteRepository notes(*snap.clock);
  auto latest = notes.get_by_id(conn, job.owner_key, job.note_id);
  const bool current = latest && *latest && (*latest)->content_revision == read.content_revision;
  db::NoteAiResult result = std::move(full);
  if (!current) {
    if (latest && *latest) {
      log::info(kDictationTarget, "Skipping stale dictation AI fields after a user edit note_id={} "
                                  "expected_content_revision={} latest_revision={}",
                job.note_id, read.content_revision, (*latest)->content_revision);
    } else {
      log::info(kDictationTarget, "Skipping stale dictation AI fields after a user edit note_id={} "
                                  "expected_content_revision={}",
                job.note_id, read.content_revision);
    }
    result = db::NoteAiResult{.embedding = std::move(result.embedding)};
  }
  auto stored = notes.apply_ai_result_on(conn, job.owner_key, job.note_id, result);
  if (!stored) {
    return failed_status(
        DictationFailure(DictationFailureKind::Store, "Failed to persist dictation AI output: ", stored.error()));
  }
  written = true;
  return kCompleted;
}

// The cascade's record, or none when the privacy settings or the account moved while it ran.
std::optional<records::CoreExtraction> run_cascade(const RunSnapshot& snap, const DictationExtractionJob& job,
                                          std::stop_token stop) {
  auto extracted = enrichment::extraction::run_core_extraction_cascade(
      {.text = job.transcript,
       .cloud = *snap.cloud,
       .access_token = snap.access_token,
       .scope = &snap.scope,
       .processor = snap.processor.get(),
       .reference_date = time::local_today(*snap.clock),
       .clock = *snap.clock},
      stop);
  if (!extracted) {
    log::info(kDictationTarget, "Dictation background extraction stopped after a privacy-policy change note_id={} "
                                "error={}", job.note_id, extracted.error().to_string());
    return std::nullopt;
  }
  if (snap.scope.privacy_check()) return std::nullopt;
  log::info(kDictationTarget, "Dictation background extraction produced payload note_id={} source={} "
                              "detected_content_type={} action_items={} tags={} has_workout={}",
            job.note_id, records::source_label(extracted->source), json::enum_name(extracted->content_type),
            extracted->action_items.size(), extracted->tags.size(), extracted->workout_data.has_value());
  return std::move(*extracted);
}

constexpr std::string_view kFetchFailedLead = "Failed to fetch note before AI update: ";

// The note after the cascade; none when it was deleted meanwhile.
DictationResult<std::optional<NoteAtRead>> read_note(db::Connection& conn, const RunSnapshot& snap,
                                                     const DictationExtractionJob& job,
                                                     std::optional<std::int64_t> revision_at_start) {
  auto stored = db::NoteRepository(*snap.clock).get_with_data(conn, job.owner_key, job.note_id);
  if (!stored) return DictationFailure(DictationFailureKind::Store, std::string(kFetchFailedLead), stored.error());
  if (!*stored) return std::optional<NoteAtRead>();
  return std::optional<NoteAtRead>(NoteAtRead{
      .content_revision = revision_at_start.value_or((*stored)->content_revision),
      .duration_ms = (*stored)->duration_ms,
      .project_id = (*stored)->project_id,
      .note_type = (*stored)->note_type,
      .metadata = (*stored)->metadata});
}

// What the workout, tag and task steps made of the record; they write their rows before the note itself.
struct DerivedParts {
  ReconciledWorkout workout;
  enrichment::TagSyncCounts tags;
  DictationTaskOutcome tasks;
};

DerivedParts derive_note_parts(db::Connection& conn, const RunSnapshot& snap, const DictationExtractionJob& job,
                               const records::CoreExtraction& extraction, const NoteAtRead& read) {
  ReconciledWorkout workout = reconcile_dictation_workout(job.transcript, job.note_id, extraction, *snap.clock);
  if (workout_session_sync_applies(workout) &&
      sync_dictation_workout_session(
          conn,
          {.note_id = job.note_id,
           .owner_key = job.owner_key,
           .user_id = snap.user_id,
           .session_name = extraction.title},
          workout, *snap.clock)) {
    job.fence.emit("workouts-updated");
  }
  const enrichment::TagSyncCounts tags =
      enrichment::sync_ai_note_tags(conn, db::TagRepository(*snap.clock), job.note_id, workout.tags,
                                  enrichment::TagSyncNote::DictationNote);
  DictationTaskOutcome tasks = apply_dictation_task_proposals(conn,
                                                              {.transcript = job.transcript,
                                                               .note_id = job.note_id,
                                                               .owner_key = job.owner_key,
                                                               .user_id = snap.user_id,
                                                               .current_project_id = read.project_id,
                                                               .recording_duration_ms = read.duration_ms,
                                                               .content_type = workout.content_type,
                                                               .action_items = extraction.action_items,
                                                               .project_hint = extraction.project_hint},
                                                              *snap.clock);
  if (tasks.synced_count > 0) job.fence.emit("tasks-updated");
  return {std::move(workout), tags, std::move(tasks)};
}

void log_completion(const DictationExtractionJob& job, const records::CoreExtraction& extraction, const DerivedParts& parts,
                    std::optional<db::NoteType> type_update) {
  log::info(kDictationTarget,
            "Dictation background extraction complete for note {} (source={}, chars={}, detected_content_type={}, "
            "note_type_update={}, tags_added={}, tags_removed={}, workout_sets_synced={}, "
            "workout_parser_fallback_used={})",
            job.note_id, records::source_label(extraction.source), char_count(job.transcript),
            json::enum_name(parts.workout.content_type), type_update ? db::enum_text(*type_update) : "none",
            parts.tags.linked, parts.tags.removed, parts.workout.sets_written, parts.workout.parser_fallback);
}

std::optional<StatusAtEnd> extract_and_store(const app::AppHandle& app, const RunSnapshot& snap,
                                             const DictationExtractionJob& job, std::stop_token stop) {
  if (text::is_blank(job.transcript)) return kCompleted;
  const time::Timestamp started = snap.clock->now();
  const std::optional<std::int64_t> revision_at_start = mark_processing(*snap.db, job);
  const std::optional<records::CoreExtraction> extraction = run_cascade(snap, job, stop);
  if (!extraction) return kCompleted;
  const ExtractionTimes times{.started = started, .completed = snap.clock->now()};

  auto lease = snap.db->acquire();
  if (!lease) {
    return failed_status(DictationFailure(DictationFailureKind::Store, std::string(kFetchFailedLead), lease.error()));
  }
  db::Connection& conn = **lease;
  auto read = read_note(conn, snap, job, revision_at_start);
  if (!read) return failed_status(read.error());
  if (!*read) return std::nullopt;

  const DerivedParts parts = derive_note_parts(conn, snap, job, *extraction, **read);
  const std::optional<db::NoteType> type_update =
      note_type_update((*read)->note_type, parts.workout.content_type, parts.workout.structured);
  db::NoteAiResult full{.title = extraction->title,
                        .summary = extraction->summary,
                        .note_type = type_update,
                        .metadata = metadata_text((*read)->metadata, job, *extraction, parts.workout, parts.tasks,
                                                  times, (*read)->duration_ms),
                        .embedding = extraction->embedding};
  bool written = false;
  const StatusAtEnd end = write_note(conn, snap, job, **read, std::move(full), written);
  if (!written) return end;
  log_completion(job, *extraction, parts, type_update);
  if (!extraction->embedding) {
    if (auto start_embedding = enrichment::single_note_embedding(app)) start_embedding(job.owner_key, job.note_id);
  }
  return end;
}

}  // namespace

void run_dictation_background_extraction(const app::AppHandle& app, DictationExtractionJob job,
                                         std::stop_token stop) {
  const RunSnapshot snap = take_snapshot(*app.state, job);
  const std::optional<StatusAtEnd> end = extract_and_store(app, snap, job, stop);
  if (end) set_status(*snap.db, job, *end);
  job.fence.emit_body("note-ai-complete", job.note_id);
}

void start_dictation_background_extraction(const app::AppHandle& app, DictationExtractionJob job) {
  app.runtime.run_blocking([&app, job = std::move(job)]() mutable {
    run_dictation_background_extraction(app, std::move(job), app.runtime.stop_token());
  });
}

}  // namespace orlix::dictation
