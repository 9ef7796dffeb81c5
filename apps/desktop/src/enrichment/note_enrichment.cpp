/*
 * Runs one note's enrichment: it marks the note as processing, asks the usage gate, has the model
 * analyse the transcript, stores the result as a plain note or a meeting, and then runs the
 * follow-up steps. enrich() does this work and returns how it went; end() turns that into the
 * closing metrics, status writes and events. The steps share the job, the units spent, the timing
 * set by the analysis and the workout set while building the metadata, so their order matters. The
 * privacy generation is compared again at several points, because the settings can move while a
 * model call runs.
 */
#include "enrichment/note_enrichment.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "app/pooled_write.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/capture_classifiers.h"
#include "enrichment/detected_note_type.h"
#include "enrichment/list_operations.h"
#include "enrichment/note_facts.h"
#include "enrichment/project_operations.h"
#include "orlix/agent/budget.h"
#include "orlix/agent/metrics.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/note_processing_task_input.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/stored_meeting_metadata.h"
#include "orlix/core/log.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/facts.h"
#include "orlix/db/repository/lists.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/db/repository/tags.h"
#include "orlix/json/convert.h"
#include "records/parsed_text.h"
#include "workouts/capture_workout.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kNoteEnrichmentLogTarget = "orlix_desktop::commands::extraction";
constexpr std::string_view kPipelineVersion = "extract-v1.9";
constexpr std::string_view kInteractionKind = "note_processing";
// A list detection is applied only from this overall confidence up.
constexpr float kListOperationMinConfidence = 0.4F;

// The formatting template as the log names it: "Email", "Sms", "Note", ...
std::string log_name(ai::KeyboardContentType content_type) {
  std::string name(json::enum_name(content_type));
  // Only an ASCII letter from a to z is shifted, so an empty name or one that starts otherwise
  // passes through unchanged.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Rounds down and never goes below zero: 1.9 ms gives 1, and a negative span gives 0 instead of
// wrapping to a huge unsigned number.
std::uint64_t whole_ms(time::SteadyClock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// A span of zero gives 0.0 instead of a division by zero; 3000 characters in 2 seconds give 1500.
double per_second(std::size_t chars, time::SteadyClock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return seconds > 0 ? static_cast<double>(chars) / seconds : 0.0;
}

// The analysis' action items as the proposals a stored meeting carries.
std::vector<ai::MeetingTaskProposal> meeting_task_proposals(const std::vector<ai::ActionItem>& items) {
  std::vector<ai::MeetingTaskProposal> proposals;
  // The returned proposals live for the whole loop, so their strings can be moved out instead of
  // copied.
  for (ai::TaskProposal& p : ai::action_items_to_task_proposals(items)) {
    proposals.push_back({.text = std::move(p.text),
                         .due_date = std::move(p.due_date),
                         .priority = std::move(p.priority),
                         .assignee = std::move(p.assignee),
                         .confidence = p.confidence});
  }
  return proposals;
}

// How the persistence step ended: stored; not attempted (a meeting whose summary was refused, whose note
// still gets the remaining steps); failed; skipped as stale; stopped by a privacy change.
enum class Stored { Yes, NotAttempted, Failed, Skipped, Stopped };

// How the task ends, in the order run() can reach them.
enum class Ending {
  NotMarked,        // the note could not be set to processing
  BudgetRefused,    // the daily budget or rate limit refused the analysis: the note fails
  Stopped,          // the privacy settings moved or processing was cancelled: the note completes as it is
  NoProcessor,      // nothing to analyse with: the note completes as it is
  AnalysisFailed,   // the model failed: the note fails
  StoreFailed,      // the result could not be stored: the note failed in the store step
  StoreSkipped,     // the store found the note stale, or a privacy change stopped it: the note completes
  Enriched,         // stored, with the steps that follow a stored result
  EnrichedUnstored, // a meeting whose summary was not attempted, with the steps that follow
};

// One run of one job. run() is meant to be called once, since closing the run moves from timer_
// and the steps leave their results in the members.
class NoteEnrichment {
 public:
  // The timer starts at construction, so the recorded latency covers the status write, the gate
  // and the storing as well as the model calls.
  explicit NoteEnrichment(NoteEnrichmentJob job)
      : job_(std::move(job)), timer_(agent::LatencyTimer::start(*job_.steady_clock)) {}

  void run() { end(enrich()); }

 private:
  // Leaves at the first obstacle. The two endings whose branch in end() dereferences failure_,
  // BudgetRefused and AnalysisFailed, must fill it before they return; a new ending that reports a
  // failure has to do the same.
  Ending enrich() {
    mark_agent_task_running();
    if (auto marked = set_processing(); !marked) {
      log::warn(kNoteEnrichmentLogTarget, "Failed to set note {} to processing: {}", job_.note_id, marked.error().to_string());
      return Ending::NotMarked;
    }
    // The gate is asked before the model is called, but the unit is recorded by analyse() only
    // once an answer has come, so a failed analysis records no usage here.
    if (auto admitted = job_.api_gate->check(1); !admitted) {
      failure_.emplace(EnrichmentFailureKind::Failed, admitted.error());
      log::warn(kNoteEnrichmentLogTarget, "AI budget/rate limit blocked note {}: {}", job_.note_id, failure_->text());
      return Ending::BudgetRefused;
    }
    log::info(kNoteEnrichmentLogTarget, "Background Gemini processing started for note {}", job_.note_id);
    if (!privacy_unchanged()) return Ending::Stopped;
    if (!job_.ai_processor) {
      log::info(kNoteEnrichmentLogTarget, "No AI processor available, marking note {} as completed", job_.note_id);
      return Ending::NoProcessor;
    }

    auto analysed = analyse();
    if (!analysed) {
      failure_.emplace(EnrichmentFailureKind::Failed, analysed.error());
      return Ending::AnalysisFailed;
    }
    // Refers into analysed, which stays alive until the follow-up steps have finished.
    const ai::ProcessingResult& result = *analysed;
    // The model call can take long, so both counters are compared before anything of the result is
    // used. Cancellation is tested here alone; the later checks compare only the privacy
    // generation.
    if (cancelled() || !privacy_unchanged()) {
      log::info(kNoteEnrichmentLogTarget, "Processing cancelled during AI enrichment for note {}; skipping persist", job_.note_id);
      return Ending::Stopped;
    }

    ai::NoteMetadata metadata = base_metadata(result);
    // The model's content type decides the path: Meeting goes to store_meeting(), every other type
    // to store_plain(), and only Note gets the extra formatting call.
    const db::NoteType note_type = note_type_for_content(result.content_type);
    if (note_type == db::NoteType::Note) format_for_reading(metadata);
    // Formatting may have made another model call since the last comparison, so the generation is
    // compared once more.
    if (!privacy_unchanged()) {
      log::info(kNoteEnrichmentLogTarget, "Privacy policy changed during AI enrichment; skipping persist note_id={}", job_.note_id);
      return Ending::Stopped;
    }

    const Stored stored = note_type == db::NoteType::Meeting ? store_meeting(result)
                                                              : store_plain(result, metadata, note_type);
    if (stored == Stored::Failed) return Ending::StoreFailed;
    // Neither outcome reaches follow_up(), so no tags, facts or list changes are written from a
    // result that the store did not take.
    if (stored == Stored::Skipped || stored == Stored::Stopped) return Ending::StoreSkipped;
    follow_up(result);
    return stored == Stored::NotAttempted ? Ending::EnrichedUnstored : Ending::Enriched;
  }

  // Every way out of the task: the metrics, the note's status, "note-ai-complete" and the idle reset, in the
  // order each ending has always had.
  void end(Ending ending) {
    switch (ending) {
      // No status is written here, because the write that should have marked the note is what
      // failed.
      case Ending::NotMarked:
        zero_record();
        notify();
        return;
      case Ending::BudgetRefused:
        fail_note(*failure_);
        zero_record();
        notify_after_failure();
        return;
      case Ending::Stopped:
        complete_note();
        zero_record();
        notify();
        return;
      case Ending::NoProcessor:
        // Recording consumes the timer, so a branch may do it at most once. A run without a
        // processor counts as a success.
        std::move(timer_).record(*job_.metrics, true);
        // In this ending the idle reset comes first and the event last, whereas notify() sends the
        // event before the reset.
        reset_to_idle();
        complete_note();
        job_.delivery_fence.emit_body("note-ai-complete", job_.note_id);
        return;
      case Ending::AnalysisFailed:
        std::move(timer_).record(*job_.metrics, false);
        fail_note(*failure_);
        notify_after_failure();
        return;
      // outcome_of() has already failed the note and its agent task, so only the event and the
      // idle reset remain.
      case Ending::StoreFailed:
        notify();
        return;
      case Ending::StoreSkipped:
        complete_note();
        notify();
        return;
      case Ending::Enriched:
        std::move(timer_).record(*job_.metrics, true);
        notify();
        return;
      case Ending::EnrichedUnstored:
        // Nothing else would end the processing status the task set: the transcript stays the note's content.
        std::move(timer_).record(*job_.metrics, true);
        complete_note();
        notify();
        return;
    }
  }

  // What follows a stored (or, for meetings, unstored) result.
  void follow_up(const ai::ProcessingResult& result) {
    // Each step deals with its own failures and returns nothing, so one that fails does not keep
    // the later ones from running.
    link_project(result);
    store_facts(result);
    apply_list_operations_of_transcript();
    mine_project_operations_of_transcript();
    attach_tags(result);
    log_interaction(result);
    // Kept last because it reports units_used_ as the cost, and the list and project steps may
    // still raise that total.
    complete_agent_task(result);
  }

  // --- shared steps ---

  bool privacy_unchanged() const {
    // Without a counter the settings count as unchanged. With one, any difference from the value
    // taken at the start counts as a change: a start value of 4 still matches 4, but not 5. The
    // acquire load makes writes published with the new generation visible to this thread.
    return !job_.privacy_generation ||
           job_.privacy_generation->load(std::memory_order_acquire) == job_.privacy_generation_at_start;
  }
  bool cancelled() const {
    // The mirror image of the privacy check: without a counter nothing is ever cancelled, and the
    // reference value is the one taken at capture.
    return job_.cancel_generation &&
           job_.cancel_generation->load(std::memory_order_acquire) != job_.cancel_generation_at_capture;
  }

  // Keeps two tallies in step: the gate's usage, which later checks can draw on, and this run's
  // own total, which becomes the agent task's cost.
  void spend(std::uint32_t units) {
    job_.api_gate->record_usage(units);
    units_used_ += units;
  }

  // One failed operation of 0 ms: the task ended before anything was timed.
  void zero_record() { job_.metrics->record(0, false); }

  void reset_to_idle() {
    if (job_.reset_note_to_idle) job_.reset_note_to_idle(job_.note_id);
  }
  void notify() {
    job_.delivery_fence.emit_body("note-ai-complete", job_.note_id);
    reset_to_idle();
  }
  // The failure stays visible for kFailureNoticeDelay before the agent state goes back to idle; the task ends
  // at once and a timer does the reset, so no thread waits out the notice.
  void notify_after_failure() {
    job_.delivery_fence.emit_body("note-ai-complete", job_.note_id);
    if (!job_.reset_note_to_idle) return;
    // The callback and the note id are copied into the closure instead of capturing this, since
    // the run object is normally gone when the timer fires.
    job_.timers->schedule_after(kFailureNoticeDelay,
                                [reset = job_.reset_note_to_idle, note_id = job_.note_id] { reset(note_id); });
  }

  // Runs `write` on a pooled connection; a connection that cannot be had is the write's error.
  template <class Write>
  auto with_connection(Write&& write) {
    return app::on_pooled_connection(*job_.db, std::forward<Write>(write));
  }
  // The steps' own writes: a failure leaves the note as it was and the task goes on.
  template <class Write>
  void write_ignoring_failure(Write&& write) {
    app::write_ignoring_failure(*job_.db, std::forward<Write>(write));
  }

  // Returns its result, unlike complete_note() and fail_note(), because enrich() must not go on
  // when the note could not be marked.
  Result<db::note::Model> set_processing() {
    return with_connection([&](db::Connection& c) {
      return notes().update_processing_status(c, job_.owner_key, job_.note_id, db::ProcessingStatus::Processing,
                                              std::nullopt);
    });
  }
  void complete_note() {
    write_ignoring_failure([&](db::Connection& c) {
      return notes().update_processing_status(c, job_.owner_key, job_.note_id, db::ProcessingStatus::Completed,
                                              std::nullopt);
    });
  }
  void fail_note(const EnrichmentFailure& failure) {
    // Built once, so that the note and its agent task carry the same error text.
    const std::string text = failure.text();
    write_ignoring_failure([&](db::Connection& c) {
      return notes().update_processing_status(c, job_.owner_key, job_.note_id, db::ProcessingStatus::Failed, text);
    });
    if (!job_.agent_task_id) return;
    write_ignoring_failure([&](db::Connection& c) { return agent_tasks().fail(c, *job_.agent_task_id, text); });
  }

  void mark_agent_task_running() {
    if (!job_.agent_task_id) return;
    write_ignoring_failure([&](db::Connection& c) { return agent_tasks().mark_running(c, *job_.agent_task_id); });
  }

  db::NoteRepository notes() const { return db::NoteRepository(*job_.clock); }
  db::AgentTaskRepository agent_tasks() const { return db::AgentTaskRepository(*job_.clock); }
  // Points into job_, so it is valid only as long as this object; null means that the job came
  // without a memory context.
  const ai::MemoryContext* memory() const { return job_.memory_context ? &*job_.memory_context : nullptr; }

  // --- the analysis and the result's metadata ---

  Result<ai::ProcessingResult> analyse() {
    // Two clocks are in use. The steady clock times the model call for the log, while the wall
    // clock gives the start and end instants and the duration that go into the metadata.
    const auto started = job_.steady_clock->now();
    const std::size_t input_chars = text::count_code_points(job_.transcript);
    auto processed = job_.ai_processor->process_with_context(job_.transcript, memory());
    if (!processed) {
      log::error(kNoteEnrichmentLogTarget, "AI processing failed for note {}: {}", job_.note_id, processed.error().to_string());
      return processed;
    }
    processing_completed_at_ = job_.clock->now();
    const auto duration = processing_completed_at_ - job_.processing_started_at;
    // The wall clock can be set back during a run, and a negative span would turn into a huge
    // unsigned value, so it becomes 0. A run from 10.000 s to 12.345 s gives 2345.
    duration_ms_ = duration.count() > 0
                       ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count())
                       : 0;
    spend(1);
    const auto elapsed = job_.steady_clock->now() - started;
    const std::size_t summary_chars = text::count_code_points(processed->summary);
    log::info(kNoteEnrichmentLogTarget,
              "AI processing complete for note {}: title='{}', {} tags, {} action items, input_chars={}, "
              "summary_chars={}, elapsed_ms={}, input_chars_per_s={:.1f}, summary_chars_per_s={:.1f}",
              job_.note_id, log::untrusted(processed->title), processed->tags.size(), processed->action_items.size(),
              input_chars, summary_chars, whole_ms(elapsed), per_second(input_chars, elapsed),
              per_second(summary_chars, elapsed));
    return processed;
  }

  // Must follow analyse(), which sets the duration and the completion time read here. It also
  // fills workout_, which store_plain() hands to the store, so it is more than a pure conversion.
  ai::NoteMetadata base_metadata(const ai::ProcessingResult& result) {
    ai::NoteMetadata metadata;
    metadata.processing_duration_ms = duration_ms_;
    metadata.action_items = ai::action_items_to_note_action_items(result.action_items);
    metadata.task_proposals = ai::action_items_to_task_proposals(result.action_items);
    metadata.pipeline_version = std::string(kPipelineVersion);
    metadata.processing_started_at = records::utc_instant_text(job_.processing_started_at);
    metadata.processing_completed_at = records::utc_instant_text(processing_completed_at_);
    metadata.project_hint = result.project_hint;
    if (result.workout_data) {
      workout_ = *result.workout_data;
      metadata.workout_source = "ai";
      // Blocks are derived only when the model gave a workout without any. Two blocks from the
      // model stay as they are with source "ai"; none, with blocks found in the transcript, gives
      // "fallback" and the review flag; none found either leaves an empty workout with source
      // "ai".
      if (workout_->blocks.empty()) {
        if (auto blocks = workouts::derive_workout_blocks_from_transcript(job_.transcript)) {
          workout_->blocks = std::move(*blocks);
          metadata.workout_source = "fallback";
          metadata.workout_review = true;
        }
      }
      // Assigned after the fallback, so the metadata and workout_ hold the same blocks.
      metadata.workout = workout_;
    }
    return metadata;
  }

  // Plain notes only: the transcript laid out for reading. A refused budget skips it silently.
  void format_for_reading(ai::NoteMetadata& metadata) {
    if (!job_.api_gate->check(1)) return;
    const auto started = job_.steady_clock->now();
    const ai::KeyboardFormatResult formatted = job_.ai_processor->format_for_keyboard(job_.transcript);
    // The formatter returns a plain result with no error to test, so the unit is counted after
    // every call.
    spend(1);
    const auto elapsed = job_.steady_clock->now() - started;
    const std::size_t input_chars = text::count_code_points(job_.transcript);
    const std::size_t output_chars = text::count_code_points(formatted.formatted_text);
    log::info(kNoteEnrichmentLogTarget,
              "AI keyboard format complete for note {}: template={}, input_chars={}, output_chars={}, "
              "elapsed_ms={}, input_chars_per_s={:.1f}, output_chars_per_s={:.1f}, confidence={:.2f}",
              job_.note_id, log_name(formatted.content_type), input_chars, output_chars, whole_ms(elapsed),
              per_second(input_chars, elapsed), per_second(output_chars, elapsed), formatted.confidence);
    // Setting the template name also makes store_plain() write metadata, even for a note without
    // action items, project hint or workout.
    metadata.template_name = std::string(json::enum_name(formatted.content_type));
    metadata.formatted_text = formatted.formatted_text;
    metadata.template_confidence = formatted.confidence;
  }

  // --- persistence ---

  // Stores `update` under the read side of the privacy lock, unless the privacy settings moved before it was
  // taken (Stopped).
  std::optional<EnrichmentResult<AiNoteOutcome>> persist(const AiNoteUpdate& update) {
    // Declared outside the condition so that the lock, once taken, is held until the function
    // returns and so covers the whole write. A job without a lock goes on unguarded.
    std::optional<app::RwLock<std::monostate>::ReadGuard> guard;
    if (job_.privacy_lock) guard.emplace(job_.privacy_lock->read());
    // Compared after the lock is taken: a change made while waiting for it is seen here, and one
    // that needs the write side has to wait until the store is done.
    if (!privacy_unchanged()) return std::nullopt;
    auto lease = job_.db->acquire();
    // An error inside the optional means that the store failed, while an empty optional means that
    // it was never tried; outcome_of() tells the two apart.
    if (!lease) return EnrichmentResult<AiNoteOutcome>(store_failure(lease.error()));
    return persist_ai_note_and_fitness_update(**lease, update, job_.start_embedding);
  }

  AiNoteUpdate update_for(std::string title, std::string summary, const ai::ProcessingResult& result,
                          std::optional<std::string> metadata, db::NoteType detected) const {
    // The starting type and the expected revision come from the job and are not read again, which
    // lets the store notice that the note has changed since. The embedding is the analysis' own,
    // also for a meeting whose title and summary come from the separate summary call.
    return AiNoteUpdate{.owner_key = job_.owner_key,
                        .starting_type = job_.capture_note_type,
                        .user_id = job_.user_id,
                        .note_id = job_.note_id,
                        .expected_content_revision = job_.expected_content_revision,
                        .title = std::move(title),
                        .summary = std::move(summary),
                        .embedding = db::Blob{result.embedding},
                        .metadata = std::move(metadata),
                        .detected_type = detected};
  }

  // A failed store fails the note (and its agent task) with the persistence's text.
  Stored outcome_of(std::optional<EnrichmentResult<AiNoteOutcome>> stored, bool meeting) {
    // Unwraps three layers in turn: an empty optional is a privacy stop, an error is a failed
    // store, and the value inside says whether the update was applied or skipped.
    if (!stored) return Stored::Stopped;
    if (!*stored) {
      const std::string text = stored->error().text();
      if (meeting) {
        log::error(kNoteEnrichmentLogTarget, "Failed to persist meeting AI data note_id={} error={}", job_.note_id,
                   log::untrusted(text));
      } else {
        log::error(kNoteEnrichmentLogTarget, "Failed to update note {} with AI data: {}", job_.note_id, log::untrusted(text));
      }
      fail_note(stored->error());
      return Stored::Failed;
    }
    if (**stored == AiNoteOutcome::Skipped) return Stored::Skipped;
    // Sent only when the store reports a fitness change, so ordinary notes cause no workout event.
    if (**stored == AiNoteOutcome::AppliedWithFitnessChange) job_.delivery_fence.emit("workouts-updated");
    return Stored::Yes;
  }

  Stored store_plain(const ai::ProcessingResult& result, const ai::NoteMetadata& metadata, db::NoteType detected) {
    std::optional<std::string> metadata_text;
    // The pipeline version and the processing times do not count as content: a result that has
    // only those passes no metadata to the store.
    if (metadata.template_name || metadata.formatted_text || metadata.project_hint || metadata.workout ||
        !metadata.action_items.empty() || !metadata.task_proposals.empty()) {
      metadata_text = ai::note_metadata_to_json(metadata);
    }
    AiNoteUpdate update = update_for(result.title, result.summary, result, std::move(metadata_text), detected);
    if (workout_) {
      // Points at the member and not at a local copy, so it stays valid throughout the persist()
      // call below.
      update.workout = &*workout_;
      update.workout_session_name = result.title;
    }
    return outcome_of(persist(update), false);
  }

  // A meeting's summary replaces the analysis as what is stored. When the budget refuses the summary or the
  // privacy settings moved before it, nothing is stored and the remaining steps still run.
  Stored store_meeting(const ai::ProcessingResult& result) {
    // The summary is asked for as two units, on top of the one for the analysis. The gate is
    // tested first, so a refusal returns before the generation is compared.
    if (!job_.api_gate->check(2) || !privacy_unchanged()) return Stored::NotAttempted;
    const ai::MeetingSummaryResult summary = job_.ai_processor->generate_meeting_summary(job_.transcript, std::nullopt);
    if (!privacy_unchanged()) {
      log::info(kNoteEnrichmentLogTarget, "Privacy policy changed during meeting enrichment; skipping persist note_id={}",
                job_.note_id);
      return Stored::Stopped;
    }
    spend(2);
    // Combines two model answers: participants, decisions, topics and action items come from the
    // summary, while the task proposals and the project hint come from the first analysis.
    ai::StoredMeetingMetadata meeting{
        .action_items = ai::action_items_to_meeting_action_items(summary.action_items),
        .task_proposals = meeting_task_proposals(result.action_items),
        .explicit_capture = false,
        .participants = summary.participants,
        .key_points = summary.key_points,
        .decisions = summary.decisions,
        .project_hint = result.project_hint,
        .next_meeting = summary.next_meeting,
        .sentiment = std::string(json::enum_name(summary.sentiment)),
        .topics = summary.topics,
        .pipeline_version = std::string(kPipelineVersion),
        .processing_started_at = records::utc_instant_text(job_.processing_started_at),
        .processing_completed_at = records::utc_instant_text(processing_completed_at_),
        .processing_duration_ms = duration_ms_,
    };
    return outcome_of(persist(update_for(summary.title, summary.summary, result, json::to_text(meeting),
                                         db::NoteType::Meeting)),
                      true);
  }

  // --- what follows a stored (or, for meetings, unstored) result ---

  void link_project(const ai::ProcessingResult& result) {
    if (!result.project_hint) return;
    write_ignoring_failure([&](db::Connection& c) -> Status {
      auto found = db::ProjectRepository(*job_.clock).find_by_name(c, job_.user_id, job_.owner_key, *result.project_hint);
      // A failed lookup is logged here and then reported as ok, because a missing project link
      // must not disturb the remaining steps.
      if (!found) {
        log::warn(kNoteEnrichmentLogTarget, "Project lookup failed: {}", found.error().to_string());
        return ok();
      }
      // Links only to a project that already exists; a hint that matches none creates nothing.
      if (*found) (void)notes().set_project(c, job_.owner_key, job_.note_id, (*found)->id);
      return ok();
    });
  }

  void store_facts(const ai::ProcessingResult& result) {
    // Returns early so that no pooled connection is taken when there is nothing to write.
    if (result.facts.empty()) return;
    write_ignoring_failure([&](db::Connection& c) -> Status {
      store_note_facts(c, db::FactRepository(*job_.clock), job_.user_id, job_.note_id, result.facts);
      return ok();
    });
  }

  void apply_list_operations_of_transcript() {
    // The text test runs first, so a transcript that does not read like a list command never
    // reaches the gate or the model.
    if (!looks_like_list_command(job_.transcript) || !job_.api_gate->check(1) || !privacy_unchanged()) return;
    std::vector<std::string> list_names;
    // The names are copied out and the connection is given back before the model call below. If
    // they cannot be read, the detection still runs with an empty list of names.
    write_ignoring_failure([&](db::Connection& c) -> Status {
      if (auto lists = db::ListRepository(*job_.clock).list_all(c)) {
        for (auto& list : *lists) list_names.push_back(std::move(list.name));
      }
      return ok();
    });
    ai::ListOperationsResult detected =
        job_.ai_processor->detect_list_operations(job_.transcript, list_names, job_.default_list, memory());
    spend(1);
    // With the threshold at 0.4, a detection at 0.39 is dropped and one at 0.5 is applied. The
    // unit has been spent either way.
    if (!privacy_unchanged() || detected.confidence < kListOperationMinConfidence || detected.operations.empty()) {
      return;
    }
    write_ignoring_failure([&](db::Connection& c) -> Status {
      (void)apply_list_operations(c, job_.note_id, std::move(detected.operations), job_.default_list);
      return ok();
    });
  }

  void mine_project_operations_of_transcript() {
    write_ignoring_failure([&](db::Connection& c) -> Status {
      // The callback and the units pointer refer to this object, so the mining compares the same
      // generation and adds to the same total. The processor can be dereferenced because enrich()
      // has already left when there is none.
      mine_project_operations({.conn = c,
                               .owner_key = job_.owner_key,
                               .user_id = job_.user_id,
                               .note_id = job_.note_id,
                               .transcript = job_.transcript,
                               .processor = *job_.ai_processor,
                               .memory = memory(),
                               .gate = *job_.api_gate,
                               .privacy_unchanged = [this] { return privacy_unchanged(); },
                               .units_used = &units_used_});
      return ok();
    });
  }

  // Confident tags are added under their names as given; links the note already has stay.
  void attach_tags(const ai::ProcessingResult& result) {
    std::size_t saved = 0;
    write_ignoring_failure([&](db::Connection& c) -> Status {
      const db::TagRepository tags(*job_.clock);
      for (const ai::Tag& tag : result.tags) {
        // Tags are handled one by one: a tag below the minimum, or one that cannot be stored, is
        // passed over and the rest go on. With three tags, one too weak, one failing and one
        // attached, saved ends at 1.
        if (tag.confidence < kMinTagConfidence) continue;
        auto stored = tags.get_or_create(c, tag.name, std::nullopt);
        if (!stored) {
          log::warn(kNoteEnrichmentLogTarget, "Failed to create/get tag '{}': {}", log::untrusted(tag.name),
                    stored.error().to_string());
          continue;
        }
        if (tags.attach_to_note(c, job_.note_id, stored->id)) ++saved;
      }
      return ok();
    });
    if (saved > 0) log::info(kNoteEnrichmentLogTarget, "Saved {} tags to note {}", saved, job_.note_id);
  }

  void log_interaction(const ai::ProcessingResult& result) {
    // Redact mode or a privacy change keeps the input and the summary out of the interaction log.
    if (job_.redact_mode || !privacy_unchanged() || !job_.interaction_logs) return;
    auto logs = job_.interaction_logs(job_.log_retention_days);
    if (!logs) return;
    (void)logs->log_interaction(kInteractionKind, job_.log_input, result.summary, {});
  }

  void complete_agent_task(const ai::ProcessingResult& result) {
    if (!job_.agent_task_id) return;
    json::Value metadata = json::Value::object();
    metadata["content_type"] = std::string(json::enum_name(result.content_type));
    metadata["summary"] = result.summary;
    metadata["tags"] = result.tag_names();
    metadata["title"] = result.title;
    const std::string output =
        json::to_text(ai::NoteProcessingTaskInput{.note_id = job_.note_id, .metadata = std::move(metadata)});
    // Clamped while still unsigned, so the cast cannot turn negative: 0 becomes 1, 3 stays 3, and
    // anything above 2147483647 becomes that value. A meeting with no further model calls costs 1
    // + 2 = 3.
    const auto cost = static_cast<std::int32_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(units_used_, 1),
                                                                        std::numeric_limits<std::int32_t>::max()));
    write_ignoring_failure(
        [&](db::Connection& c) { return agent_tasks().complete(c, *job_.agent_task_id, output, cost); });
  }

  // Must stay declared before timer_, whose initialiser reads the steady clock from the job;
  // members are initialised in declaration order.
  NoteEnrichmentJob job_;
  agent::LatencyTimer timer_;
  std::uint32_t units_used_ = 0;
  // This and the duration are set only by a successful analyse(); until then they hold their zero
  // defaults.
  time::Timestamp processing_completed_at_{};
  std::uint64_t duration_ms_ = 0;
  std::optional<ai::WorkoutData> workout_;  // the analysis' workout, with derived blocks when it had none
  std::optional<EnrichmentFailure> failure_;  // the refusal or the analysis' failure, for the note's status
};

}  // namespace

// Runs on the calling thread and returns when the work has ended; only the delayed idle reset
// after a failure can come later.
void enrich_note_in_background(NoteEnrichmentJob job) { NoteEnrichment(std::move(job)).run(); }

}  // namespace orlix::enrichment
