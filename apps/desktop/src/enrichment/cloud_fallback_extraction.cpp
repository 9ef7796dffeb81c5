/*
 * Runs the extraction cascade for one job, stores its record on the note and then settles the
 * note. extract_and_store goes through a chain of exits (quit, stopped cascade, moved privacy
 * counter, cancelled processing, failed store) and answers the status the note should get.
 * run_cloud_fallback_extraction turns that answer into the status update, the idle reset and the
 * completion event. The checks come after the slow cascade and before the store, because the
 * shared counters may move while the backend works.
 */
#include "enrichment/cloud_fallback_extraction.h"

#include <optional>
#include <utility>

#include "enrichment/core_extraction_persistence.h"
#include "enrichment/extraction_log_target.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "workouts/capture_workout.h"

namespace orlix::enrichment {
namespace {

// The counter is compared, not read as a flag: a value of 4 at capture and 5 now means cancelled.
// Without a counter the job cannot be cancelled this way.
bool processing_cancelled(const CloudFallbackJob& job) {
  return job.cancel_generation && job.cancel_generation->load(std::memory_order_acquire) !=
                                      job.cancel_generation_at_capture;
}

// The record stored, or nothing; the processing status the note ends with, or none when a quit leaves the
// note as the stop stored it.
std::optional<db::ProcessingStatus> extract_and_store(CloudFallbackJob& job) {
  // The request points into the job (scope, clock), so the job has to outlive this call; the
  // cascade runs on this thread and returns before the job goes away.
  auto record = extraction::run_core_extraction_cascade({.text = job.transcript,
                                                         .cloud = job.cloud,
                                                         .access_token = job.access_token,
                                                         .scope = &job.scope,
                                                         .meeting_template = job.meeting_template,
                                                         .reference_date = job.capture_date,
                                                         .content_type_hint = content_hint_for(job.note_type),
                                                         .clock = *job.clock},
                                                        job.stop);
  const bool appended = job.caller == CloudFallbackCaller::Append;
  // A quit ended the backend calls, so the cascade's record is at best the rules' stand-in. A captured note is
  // left pending with its transcript and no metadata: the next start enriches it (an appended note keeps the
  // record, as nothing would find it again).
  if (job.stop.stop_requested() && !appended) {
    log::info(kExtractionTarget, "Cloud extraction ended by the quit; note {} is enriched at the next start",
              job.note_id);
    // No status is an answer of its own: the caller then writes nothing to the note and sends no
    // event.
    return std::nullopt;
  }
  // A backend that merely fails does not end up here, since the cascade goes on to the rules. An
  // error means that a scope check stopped it, so the note keeps what it already has and counts as
  // completed.
  if (!record) {
    if (appended) {
      log::info(kExtractionTarget, "Append extraction stopped after a privacy-policy change note_id={} error={}",
                job.note_id, record.error().to_string());
    } else {
      log::info(kExtractionTarget, "Cloud extraction stopped after a privacy-policy change note_id={} error={}",
                job.note_id, record.error().to_string());
    }
    return db::ProcessingStatus::Completed;
  }
  // The counter can still move after the cascade's last check, so it is read once more before
  // anything is stored.
  if (job.scope.privacy_check()) {
    if (appended) {
      log::info(kExtractionTarget, "Append extraction result discarded after a privacy-policy change note_id={}",
                job.note_id);
    } else {
      log::info(kExtractionTarget, "Cloud extraction result discarded after a privacy-policy change note_id={}",
                job.note_id);
    }
    return db::ProcessingStatus::Completed;
  }
  // Has to run before persist_core_extraction, which stores the workout from this record.
  workouts::normalize_deferred_workout_date(record->workout_data, record->source, job.capture_date);
  // The last exit before the store; a cancel that arrives after this test no longer holds the
  // write back.
  if (processing_cancelled(job)) {
    log::info(kExtractionTarget, "Processing cancelled during cloud extraction for note {}; skipping persist",
              job.note_id);
    return db::ProcessingStatus::Completed;
  }

  if (appended) {
    log::info(kExtractionTarget, "Append path cloud-fallback extraction produced payload note_id={} source={}",
              job.note_id, records::source_label(record->source));
  } else {
    log::info(kExtractionTarget,
              "Note path cloud-fallback extraction produced payload note_id={} source={} tags={} action_items={}",
              job.note_id, records::source_label(record->source), record->tags.size(), record->action_items.size());
  }
  // Shared by the two ways the store can fail, no connection and a failed write; it answers the
  // status so that both can return it directly.
  const auto persist_failed = [&](const EnrichmentFailure& failure) {
    if (appended) {
      log::error(kExtractionTarget, "Append cloud-fallback persist failed: {}", log::untrusted(failure.text()));
    } else {
      log::error(kExtractionTarget, "Failed to persist cloud-fallback extraction: {}", log::untrusted(failure.text()));
    }
    return db::ProcessingStatus::Failed;
  };
  // Taken only now, so that no pooled connection is held while the cascade waits for the backend.
  // It does stay held through persist_core_extraction, format pass included.
  auto lease = job.db->acquire();
  if (!lease) return persist_failed(store_failure(lease.error()));
  const auto stored = persist_core_extraction(
      {.db = **lease,
       .owner_key = job.owner_key,
       .user_id = job.user_id,
       .note_id = job.note_id,
       .extraction = *record,
       .scope = job.scope,
       .cloud = CloudExtractionContext{.cloud = job.cloud,
                                       .access_token = job.access_token,
                                       .transcript = job.transcript,
                                       .redact_mode = job.redact_mode,
                                       .stop = job.stop},
       .events = {.fence = &job.fence},
       .start_embedding = job.start_embedding});
  if (!stored) return persist_failed(stored.error());
  return db::ProcessingStatus::Completed;
}

}  // namespace

std::optional<ai::NoteContentType> content_hint_for(db::NoteType note_type) {
  switch (note_type) {
    case db::NoteType::Meeting:
      return ai::NoteContentType::Meeting;
    case db::NoteType::Task:
      return ai::NoteContentType::Task;
    case db::NoteType::Workout:
      return ai::NoteContentType::Workout;
    default:
      return std::nullopt;
  }
}

void run_cloud_fallback_extraction(CloudFallbackJob job) {
  const std::optional<db::ProcessingStatus> status = extract_and_store(job);
  if (!status) {
    if (job.reset_note_to_idle) job.reset_note_to_idle(job.note_id);
    return;
  }
  // The lease used for the store was released when extract_and_store returned, so this is a second
  // one. If none can be had the status is left alone, but the reset and the event still follow.
  if (auto lease = job.db->acquire()) {
    (void)db::NoteRepository().update_processing_status(**lease, job.owner_key, job.note_id, *status, std::nullopt);
  }
  if (job.reset_note_to_idle) job.reset_note_to_idle(job.note_id);
  // Sent last, so that a listener reading the note again finds the status update already attempted
  // and the agent state already reset.
  job.fence.emit_body("note-ai-complete", job.note_id);
}

}  // namespace orlix::enrichment
