/*
 * Carries one note's merged text through the AI pass, from status Processing to the reset to idle.
 * The run asks the API gate, calls the processor, builds a metadata patch, formats dictation
 * kinds, merges the patch with the old metadata and stores everything in one call; list
 * operations, the interaction log and the agent task follow only after a successful store. The
 * privacy scope is checked again around the slow steps, and a move ends the run before the result
 * is stored. Early exits go through finish(), while the success path ends the run itself.
 */
#include "enrichment/append_ai_task.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "app/pooled_write.h"
#include "enrichment/ai_note_persistence.h"
#include "enrichment/capture_classifiers.h"
#include "app/capture_delivery_fence.h"
#include "enrichment/capture_enrichment.h"
#include "app/capture_status.h"
#include "workouts/capture_workout.h"
#include "enrichment/detected_note_type.h"
#include "enrichment/list_operations.h"
#include "orlix/agent/metrics.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/note_metadata_merge.h"
#include "orlix/ai/processor.h"
#include "orlix/core/log.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/lists.h"
#include "orlix/db/repository/notes.h"
#include "orlix/json/writer.h"

namespace orlix::enrichment {
namespace {

using Millis = std::chrono::milliseconds;

// Characters per second over `elapsed`; 0 when no time passed.
double chars_per_second(std::size_t chars, Millis elapsed) {
  // For example, 300 characters in 1,500 ms give 200.0.
  return elapsed.count() > 0 ? static_cast<double>(chars) * 1000.0 / static_cast<double>(elapsed.count()) : 0.0;
}

// Only these kinds get the extra formatting call in run(); a Meeting note, for one, goes without
// it.
bool is_dictation_kind(db::NoteType type) {
  return type == db::NoteType::Voice || type == db::NoteType::Keyboard || type == db::NoteType::Note;
}

// Holds the state of a single run: the task is owned, while the app handle, gate and metrics are
// references that must outlive it.
class AppendAiRun {
 public:
  // The fence reads task_.owner, not the parameter, which has been moved from by then. The latency
  // timer starts here, so it also covers the status writes before the first model call.
  AppendAiRun(const app::AppHandle& app, AppendAiTask task)
      : app_(app),
        state_(*app.state),
        task_(std::move(task)),
        fence_(task_.owner, app.state, app.platform.events),
        gate_(*state_.agent().api_gate()),
        metrics_(*state_.agent().metrics()),
        timer_(agent::LatencyTimer::start(state_.steady_clock())) {}

  void run() {
    if (task_.task_id) write("agent task start", [&](db::Connection& c) {
      return status_of(db::AgentTaskRepository(state_.clock()).mark_running(c, *task_.task_id));
    });
    set_status(db::ProcessingStatus::Processing, std::nullopt);

    // The gate is only asked here; usage is recorded by count_call() after the processor has
    // answered, so a failed call adds nothing to it.
    if (auto admitted = gate_.check(1); !admitted) {
      metrics_.record(0, false);
      return finish(db::ProcessingStatus::Failed, EnrichmentFailure(EnrichmentFailureKind::Failed, admitted.error()),
                    TaskEnd::Failed);
    }
    // A moved privacy scope is not a failure: the note ends as Completed without an error text,
    // and the result is discarded.
    if (privacy_moved()) return finish(db::ProcessingStatus::Completed);

    const auto& steady = state_.steady_clock();
    const auto processing_started = steady.now();
    auto processed = task_.processor->process_with_context_at_date(
        task_.merged_text, task_.memory ? &*task_.memory : nullptr, task_.capture_date);
    if (!processed) {
      record_metrics(false);
      return finish(db::ProcessingStatus::Failed, EnrichmentFailure(EnrichmentFailureKind::Failed, processed.error()),
                    TaskEnd::Failed, true);
    }
    // The elapsed time comes from the steady clock, which a change of the system time cannot
    // distort; the wall clock below supplies the timestamp kept in the metadata.
    const auto processing_elapsed = std::chrono::duration_cast<Millis>(steady.now() - processing_started);
    const time::Timestamp processing_ended = state_.clock().now();
    if (privacy_moved()) return finish(db::ProcessingStatus::Completed);

    count_call();
    const std::size_t input_chars = text::count_code_points(task_.merged_text);
    const std::size_t summary_chars = text::count_code_points(processed->summary);
    log::info(app::kAppTarget,
              "AI processing complete for note {}: input_chars={}, summary_chars={}, elapsed_ms={}, "
              "input_chars_per_s={:.1f}, summary_chars_per_s={:.1f}",
              task_.note_id, input_chars, summary_chars, processing_elapsed.count(),
              chars_per_second(input_chars, processing_elapsed), chars_per_second(summary_chars, processing_elapsed));

    ai::NoteMetadata patch = metadata_patch(*processed, processing_ended);
    // A refusal by the gate merely skips the formatting: the patch then lacks the template and
    // formatted text, and the run goes on.
    if (is_dictation_kind(task_.note_type) && gate_.check(1)) format_into(patch);
    if (privacy_moved()) return finish(db::ProcessingStatus::Completed);

    // Read from the metadata as it was before the merge, because had_workout must tell whether the
    // note already had a workout that may now need removing.
    const auto previous = ai::parse_note_metadata_opt(task_.note_metadata);
    const bool had_workout = previous && previous->workout.has_value();
    const std::string merged_metadata = ai::merge_note_metadata(task_.note_metadata, std::move(patch));
    // The merged text is parsed back so that the workout stored in the fitness tables is the one
    // the metadata ends up with. Unparsable text counts as empty metadata.
    const auto merged = ai::parse_note_metadata_opt(merged_metadata).value_or(ai::NoteMetadata{});
    const bool manual_workout = merged.workout_source == "manual";
    if (privacy_moved()) return finish(db::ProcessingStatus::Completed);

    auto stored = persist(*processed, merged_metadata, merged, had_workout, manual_workout);
    if (!stored) {
      log::warn(app::kAppTarget, "Failed to persist atomic note/Fitness update for note {}: {}", task_.note_id,
                log::untrusted(stored.error().text()));
      record_metrics(false);
      return finish(db::ProcessingStatus::Failed, stored.error(), TaskEnd::Untouched);
    }
    // The note was changed, deleted or left the owner's scope meanwhile, so the list operations,
    // interaction log and task completion must not act on the outdated text.
    if (*stored == AiNoteOutcome::Skipped) return finish(db::ProcessingStatus::Completed);
    // Emitted after the commit, so that a listener reading the workouts again finds the new rows.
    if (*stored == AiNoteOutcome::AppliedWithFitnessChange) fence_.emit("workouts-updated");

    apply_spoken_list_operations();
    log_interaction(processed->summary);
    // Comes after the list step because the cost it stores includes that step's model call.
    if (task_.task_id) complete_task(*processed);
    record_metrics(true);
    fence_.emit_body("note-ai-complete", task_.note_id);
    (void)app::background_safe_reset_note_to_idle(app_, task_.note_id);
  }

 private:
  // What finish() does with the agent task: leave its row alone, or mark it failed with the error
  // text.
  enum class TaskEnd { Untouched, Failed };

  // Drops the value of a repository result, so that write bodies with different result types all
  // return a Status.
  template <class T>
  static Status status_of(const Result<T>& r) {
    if (!r) return r.error();
    return ok();
  }

  // Runs one repository write; a failure is only logged.
  template <class Write>
  void write(std::string_view what, Write&& body) {
    app::write_logging_failure(*state_.db(), {.what = what, .note = "appended note", .note_id = task_.note_id},
                               std::forward<Write>(body));
  }

  void set_status(db::ProcessingStatus status, std::optional<std::string_view> error) {
    write("processing status", [&](db::Connection& c) {
      return status_of(db::NoteRepository(state_.clock())
                           .update_processing_status(c, task_.owner.owner_key, task_.note_id, status, error));
    });
  }

  // The check yields a value once the scope no longer holds; an empty optional means the run may
  // continue.
  bool privacy_moved() const { return task_.scope.privacy_check().has_value(); }

  // Counts a call both in the gate's usage and in calls_, which later becomes the agent task's
  // cost.
  void count_call() {
    gate_.record_usage(1);
    ++calls_;
  }

  // Recording consumes the timer, so it is reset afterwards and a second call does nothing.
  void record_metrics(bool success) {
    if (timer_) std::move(*timer_).record(metrics_, success);
    timer_.reset();
  }

  // The status with the failure's text, the task failed when asked, "note-ai-complete", then the reset to idle,
  // kAppendAiFailurePause later when `pause` asks the failure to stay visible for a moment.
  void finish(db::ProcessingStatus status, const std::optional<EnrichmentFailure>& failure = std::nullopt,
              TaskEnd task_end = TaskEnd::Untouched, bool pause = false) {
    // set_status receives a view into this string, which therefore has to live until the write is
    // done.
    const std::optional<std::string> error = failure ? std::optional(failure->text()) : std::nullopt;
    set_status(status, error);
    if (task_.task_id && task_end == TaskEnd::Failed) {
      write("agent task failure", [&](db::Connection& c) {
        return status_of(db::AgentTaskRepository(state_.clock()).fail(c, *task_.task_id, error.value_or("")));
      });
    }
    fence_.emit_body("note-ai-complete", task_.note_id);
    // Only a failed processing call asks for the pause. The timer's lambda takes the app handle's
    // address and a copy of the note id, not this object, which is destroyed as soon as run()
    // returns.
    if (!pause) {
      (void)app::background_safe_reset_note_to_idle(app_, task_.note_id);
      return;
    }
    // A timer does the later reset, so the task ends now and no thread waits out the pause.
    app_.timers->schedule_after(kAppendAiFailurePause, [app = &app_, note_id = task_.note_id] {
      (void)app::background_safe_reset_note_to_idle(*app, note_id);
    });
  }

  ai::NoteMetadata metadata_patch(const ai::ProcessingResult& result, time::Timestamp ended) const {
    ai::NoteMetadata patch;
    // Measured from the task's own start, not from the model call. The wall clock can be set back:
    // an end 400 ms before the start gives -400, stored as 0, where a bare cast to unsigned would
    // give a huge number.
    const auto duration = std::chrono::duration_cast<Millis>(ended - task_.started_at).count();
    patch.processing_duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(duration, 0));
    patch.processing_started_at = time::format_timestamp(task_.started_at, time::UtcDesignator::PlusZero);
    patch.processing_completed_at = time::format_timestamp(ended, time::UtcDesignator::PlusZero);
    patch.pipeline_version = std::string(kAppendPipelineVersion);
    // In redact mode the patch carries no raw text.
    if (!task_.config.privacy.redact_mode) patch.raw_text = task_.merged_text;
    patch.action_items = ai::action_items_to_note_action_items(result.action_items);
    patch.task_proposals = ai::action_items_to_task_proposals(result.action_items);
    // The source starts as "ai". If the model gave no blocks and some can be derived from the
    // transcript, it becomes "fallback" and the workout is flagged for review; if none can be
    // derived, it stays "ai" with empty blocks.
    if (result.workout_data) {
      patch.workout = result.workout_data;
      patch.workout_source = "ai";
      if (patch.workout->blocks.empty()) {
        if (auto blocks = workouts::derive_workout_blocks_from_transcript(task_.merged_text)) {
          patch.workout->blocks = std::move(*blocks);
          patch.workout_source = "fallback";
          patch.workout_review = true;
        }
      }
    }
    return patch;
  }

  // The keyboard formatting of the merged text; the processor answers the raw text when the model fails.
  void format_into(ai::NoteMetadata& patch) {
    const auto& steady = state_.steady_clock();
    const auto started = steady.now();
    const ai::KeyboardFormatResult formatted = task_.processor->format_for_keyboard_with_context_and_cleanup(
        task_.merged_text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    const auto elapsed = std::chrono::duration_cast<Millis>(steady.now() - started);
    // Counted without a success test, since the formatter returns a result even when the model
    // fails.
    count_call();
    const std::string_view kind = json::enum_name(formatted.content_type);
    const std::size_t input_chars = text::count_code_points(task_.merged_text);
    const std::size_t output_chars = text::count_code_points(formatted.formatted_text);
    log::info(app::kAppTarget,
              "AI keyboard format complete for note {}: template={}, input_chars={}, output_chars={}, elapsed_ms={}, "
              "input_chars_per_s={:.1f}, output_chars_per_s={:.1f}, confidence={:.2f}",
              task_.note_id, kind, input_chars, output_chars, elapsed.count(), chars_per_second(input_chars, elapsed),
              chars_per_second(output_chars, elapsed), formatted.confidence);
    patch.template_name = std::string(kind);
    patch.formatted_text = formatted.formatted_text;
    patch.template_confidence = formatted.confidence;
  }

  EnrichmentResult<AiNoteOutcome> persist(const ai::ProcessingResult& result, const std::string& metadata,
                                          const ai::NoteMetadata& merged, bool had_workout, bool manual_workout) {
    // The connection is taken only now, so none is held by this run during the model calls above.
    auto conn = state_.db()->acquire();
    if (!conn) return store_failure(conn.error());
    // The workout pointer refers into `merged`, which run() keeps alive during the call.
    // remove_workout repeats had_workout and takes effect only when the merged metadata has no
    // workout: a note that had one and lost it gets its sessions deleted, while one that still has
    // it gets them replaced.
    const AiNoteUpdate update{
        .owner_key = task_.owner.owner_key,
        .starting_type = task_.note_type,
        .user_id = task_.user_id,
        .note_id = task_.note_id,
        .expected_content_revision = task_.content_revision,
        .title = result.title,
        .summary = result.summary,
        .embedding = db::Blob{result.embedding},
        .metadata = metadata,
        .detected_type = merged.workout ? db::NoteType::Workout : note_type_for_content(result.content_type),
        .workout = merged.workout ? &*merged.workout : nullptr,
        .workout_session_name = result.title,
        .workout_from_flat_list = manual_workout,
        .remove_workout = had_workout};
    return persist_ai_note_and_fitness_update(**conn, update, single_note_embedding(app_));
  }

  void apply_spoken_list_operations() {
    // The text test comes first, so ordinary notes cost neither a gate check nor a model call.
    if (!looks_like_list_command(task_.merged_text) || !gate_.check(1) || privacy_moved()) return;
    std::vector<std::string> names;
    // The names are a help to the detection: if the lists cannot be read, it runs with none. The
    // connection goes back before the model is called.
    if (auto conn = state_.db()->acquire()) {
      if (auto lists = db::ListRepository().list_all(**conn)) {
        for (auto& list : *lists) names.push_back(std::move(list.name));
      }
    }
    const std::string& default_list = task_.config.lists.default_list;
    ai::ListOperationsResult detected = task_.processor->detect_list_operations(
        task_.merged_text, names, default_list, task_.memory ? &*task_.memory : nullptr);
    count_call();
    // Privacy is tested again because the model call takes time. A confidence exactly at the
    // minimum is accepted.
    if (privacy_moved() || detected.confidence < kListOperationsMinConfidence || detected.operations.empty()) return;
    if (auto conn = state_.db()->acquire()) {
      (void)apply_list_operations(**conn, task_.note_id, std::move(detected.operations), default_list);
    }
  }

  void log_interaction(const std::string& summary) {
    // Neither the input nor the summary is logged in redact mode or after the privacy scope has
    // moved.
    if (task_.config.privacy.redact_mode || privacy_moved()) return;
    auto logs = state_.agent().lifecycle_manager(task_.config.memory.log_retention_days);
    if (!logs) return;
    (void)logs->log_interaction("note_append", task_.ai_text, summary, {});
  }

  void complete_task(const ai::ProcessingResult& result) {
    const json::Value output{
        {"note_id", task_.note_id},
        {"transcription", nullptr},
        {"metadata", {{"content_type", std::string(json::enum_name(result.content_type))}, {"summary", result.summary}}}};
    // Processing, formatting and list detection together make a cost of 3. The floor of 1 keeps a
    // completed task from costing nothing.
    const auto cost = static_cast<std::int32_t>(std::max(calls_, 1));
    write("agent task completion", [&](db::Connection& c) {
      return status_of(db::AgentTaskRepository(state_.clock())
                           .complete(c, *task_.task_id, json::json_value_to_string(output), cost));
    });
  }

  // Members are initialised in this order, whatever the constructor's list says: state_ must
  // precede gate_, metrics_ and timer_, and task_ must precede fence_, since each is built from
  // the earlier one.
  const app::AppHandle& app_;
  const app::AppState& state_;
  AppendAiTask task_;
  app::CaptureDeliveryFence fence_;
  agent::ApiGate& gate_;
  agent::AgentMetrics& metrics_;
  std::optional<agent::LatencyTimer> timer_;
  int calls_ = 0;
};

}  // namespace

// The run is a temporary that ends with this call, so work scheduled for later must not refer to
// it.
void run_append_ai_task(const app::AppHandle& app, AppendAiTask task) { AppendAiRun(app, std::move(task)).run(); }

}  // namespace orlix::enrichment
