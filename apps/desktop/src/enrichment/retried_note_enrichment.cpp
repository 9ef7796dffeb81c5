/*
 * Takes one queued note whose transcript is stored and carries it to a final status.
 * enrich_retried_note builds a RetriedNote and calls run(), which picks a route; the route's bool
 * says whether finish() may follow. True does not mean the analysis worked: an unavailable model
 * or a failed call also returns true and leaves finish() to write a title from the transcript. The
 * routes report to finish() through ai_applied_, log_type_ and the two tag counts. Both store
 * results in the same order: configuration read lock, privacy check, database connection, write.
 */
#include "enrichment/retried_note_enrichment.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/logging.h"
#include "enrichment/ai_note_persistence.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/capture_enrichment.h"
#include "records/capture_text.h"
#include "workouts/capture_workout.h"
#include "enrichment/cloud_fallback_extraction.h"
#include "enrichment/core_extraction_persistence.h"
#include "enrichment/detected_note_type.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/processor.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/tags.h"
#include "orlix/json/record.h"
#include "orlix/json/value.h"
#include "platform/event_sink.h"

#include <nlohmann/json.hpp>

namespace orlix::enrichment {
namespace {

constexpr std::string_view kRetryPipelineVersion = "extract-v1.9";

// Counts decoded characters, not bytes, for the closing log line: the three bytes of "né" count as
// 2. The decoder advances pos, so the loop itself steps only the count.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) (void)text::utf8::next(text, pos);
  return count;
}

// One retried note on its way through either route.
class RetriedNote {
 public:
  // Keeps references and a view, copying neither the note nor the transcript, so all four
  // arguments must outlive the object. The date comes from the note's creation time, so a retry
  // days later still analyses the text against the day it was captured.
  RetriedNote(const app::AppHandle& app, const RetryPass& pass, const db::note::Model& note,
              std::string_view transcript)
      : app_(app),
        state_(*app.state),
        pass_(pass),
        note_(note),
        transcript_(transcript),
        capture_date_(time::local_date(note.created_at)),
        log_type_(note.note_type) {}

  // True when the note reached its end (completed and announced).
  bool run() {
    // The pending keys go first: whatever follows, the note no longer looks queued.
    (void)with_notes([&](db::Connection& c, const db::NoteRepository& notes) {
      return notes.replace_metadata(c, owner_key(), note_.id, std::nullopt);
    });
    // Taken before either route starts, because retry_metadata() measures the processing duration
    // from it.
    started_at_ = state_.clock().now();
    // Only the processor route is marked here; the cascade route sets the same status itself.
    if (pass_.use_ai_processor) set_status(db::ProcessingStatus::Processing);
    const bool finished = pass_.use_ai_processor ? run_ai_processor_route() : run_cascade_route();
    // False means the route has already settled the note's status, or left it on purpose. Calling
    // finish() then would overwrite a Failed status with Completed and announce the note.
    if (!finished) return false;
    finish();
    return true;
  }

 private:
  const std::string& owner_key() const { return pass_.owner_key; }

  // Runs one write on a connection acquired for that call alone. `write` receives the connection
  // and a repository and returns a result whose value is dropped; a failure to connect and a
  // failure to write reach the caller alike as an error Status.
  template <class Write>
  Status with_notes(Write&& write) {
    auto conn = state_.db()->acquire();
    if (!conn) return conn.error();
    const db::NoteRepository notes(state_.clock());
    auto written = write(**conn, notes);
    if (!written) return written.error();
    return ok();
  }

  // A failed status write is ignored, so the route goes on regardless. `error` is passed on only
  // by fail_persist(); the other callers leave it empty.
  void set_status(db::ProcessingStatus status, std::optional<std::string_view> error = std::nullopt) {
    (void)with_notes([&](db::Connection& c, const db::NoteRepository& notes) {
      return notes.update_processing_status(c, owner_key(), note_.id, status, error);
    });
  }

  // The early end after a privacy change: the transcript stays, the note leaves the pipeline unannounced.
  bool close_after_privacy_change() {
    set_status(db::ProcessingStatus::Completed);
    return false;
  }

  // --- route A: the direct AI processor ---

  bool run_ai_processor_route() {
    if (pass_.runtime.privacy_changed()) return close_after_privacy_change();
    // Copies the shared pointer out while the read guard lives, which is only for this statement.
    // The model calls below then run without holding that lock, and the copy keeps the processor
    // alive if the shared slot is replaced meanwhile.
    const std::shared_ptr<const ai::AiProcessor> processor = *state_.ai_processor()->read();
    // The pass saw a processor when it began, but it may be gone by now. Returning true still
    // completes the note, with the fallback title.
    if (!processor) {
      log::warn(app::kAppTarget, "Retry AI processing failed for note {}: {}", note_.id, "AI processor unavailable");
      return true;
    }
    auto processed = processor->process_with_context_at_date(transcript_, nullptr, capture_date_);
    if (!processed) {
      log::warn(app::kAppTarget, "Retry AI processing failed for note {}: {}", note_.id,
                log::untrusted(processed.error().to_string()));
      return true;
    }
    // Checked again because the settings may have changed while the model ran; the analysis is
    // then dropped before anything is stored.
    if (pass_.runtime.privacy_changed()) return close_after_privacy_change();

    ai::ProcessingResult& result = *processed;
    const db::NoteType detected = note_type_for_content(result.content_type);
    log_type_ = detected;
    // Built once and used twice, so the names listed in the metadata and the tags synced to the
    // database are the same trimmed set.
    const std::vector<ai::Tag> tags = named_tags(result);
    ai::NoteMetadata metadata = retry_metadata(result, tags);
    // Meetings and workouts keep their own layout; everything else gets the formatted text.
    const auto laid_out = [](db::NoteType type) { return type == db::NoteType::Meeting || type == db::NoteType::Workout; };
    // Both the stored and the detected type must be free of a layout of their own. A note stored
    // as Meeting but detected as something else is therefore left unformatted, and so is a plain
    // note detected as a Workout.
    if (!laid_out(note_.note_type) && !laid_out(detected)) {
      format_for_reading(*processor, metadata);
      if (pass_.runtime.privacy_changed()) return close_after_privacy_change();
    }
    return store_retry_result(result, detected, ai::note_metadata_to_json(metadata), tags);
  }

  // The analysis' tags with their names trimmed; blank names are left out.
  static std::vector<ai::Tag> named_tags(const ai::ProcessingResult& result) {
    // A tag "  work " becomes "work" and one of blanks only is dropped. Repeated names are kept as
    // they come.
    std::vector<ai::Tag> tags;
    for (const auto& tag : result.tags) {
      const std::string_view name = text::trim_white_space(tag.name);
      if (!name.empty()) tags.push_back({std::string(name), tag.confidence, tag.category});
    }
    return tags;
  }

  // The retry's metadata: its pipeline and times, the raw text (not in redact mode), the action items as
  // unconfirmed proposals, the workout (with blocks derived from the transcript when the analysis had none,
  // which `result` then carries too), and what was detected.
  ai::NoteMetadata retry_metadata(ai::ProcessingResult& result, const std::vector<ai::Tag>& tags) const {
    ai::NoteMetadata metadata;
    metadata.pipeline_version = std::string(kRetryPipelineVersion);
    // Read before the formatting call and the database write, so the recorded duration covers the
    // analysis but neither of those.
    const auto completed_at = state_.clock().now();
    metadata.processing_started_at = time::format_timestamp(started_at_, time::UtcDesignator::PlusZero);
    metadata.processing_completed_at = time::format_timestamp(completed_at, time::UtcDesignator::PlusZero);
    // The clamp has to come before the unsigned cast. If the clock was set back and the end reads
    // 800 ms before the start, the difference is -800 and 0 is stored; cast directly, it would
    // become an enormous number.
    metadata.processing_duration_ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(completed_at - started_at_).count()));
    if (!pass_.privacy.redact_mode) metadata.raw_text = std::string(transcript_);
    metadata.action_items = ai::action_items_to_note_action_items(result.action_items);
    metadata.task_proposals = ai::action_items_to_task_proposals(result.action_items);
    // Replaces whatever confidence the conversion gave, so every proposal starts at zero.
    for (auto& proposal : metadata.task_proposals) proposal.confidence = 0.0F;
    if (result.workout_data) {
      metadata.workout_source = "ai";
      // Only a workout without blocks is completed from the transcript. When nothing can be
      // derived, the source stays "ai" and the block list stays empty.
      if (result.workout_data->blocks.empty()) {
        if (auto blocks = workouts::derive_workout_blocks_from_transcript(transcript_)) {
          // Written into `result`, not just the metadata, because store_retry_result() later
          // passes a pointer to this same workout. The copy into the metadata must follow, or the
          // two would hold different blocks.
          result.workout_data->blocks = std::move(*blocks);
          metadata.workout_source = "fallback";
          metadata.workout_review = true;
        }
      }
      metadata.workout = result.workout_data;
    }
    metadata.detected_content_type = std::string(json::enum_name(result.content_type));
    for (const auto& tag : tags) metadata.detected_tags.push_back(tag.name);
    return metadata;
  }

  // Makes a second processor call and fills only the template and formatted-text fields, leaving
  // those set by retry_metadata() alone. It has no failure to report; the caller checks privacy
  // again afterwards.
  void format_for_reading(const ai::AiProcessor& processor, ai::NoteMetadata& metadata) const {
    const ai::KeyboardFormatResult formatted = processor.format_for_keyboard_with_context_and_cleanup(
        transcript_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    metadata.template_name = std::string(json::enum_name(formatted.content_type));
    metadata.formatted_text = formatted.formatted_text;
    metadata.template_confidence = formatted.confidence;
  }

  // The result stored with its workout change and tags. The privacy check and the write run under the
  // configuration's read side: a privacy change, which takes the write side, cannot come between them.
  bool store_retry_result(ai::ProcessingResult& result, db::NoteType detected, const std::string& metadata_text,
                          const std::vector<ai::Tag>& tags) {
    const bool stored_workout = stored_metadata_has_workout();
    // Stays locked until the function returns, so the tag sync is covered as well as the note
    // update. Moving the privacy check above this line would let a change slip in between.
    const auto config = state_.agent().config().read();
    if (pass_.runtime.privacy_changed()) return close_after_privacy_change();
    auto conn = state_.db()->acquire();
    if (!conn) return fail_persist(store_failure(conn.error()));
    // Moves the vector out, so result.embedding must not be read from here on.
    const db::Blob embedding{std::move(result.embedding)};
    // The type and content revision come from the row the pass selected, not from a fresh read, so
    // the update can tell whether the note was edited since. The workout pointer refers into
    // `result`, which has to stay in place until the persist call returns.
    const AiNoteUpdate update{.owner_key = owner_key(),
                              .starting_type = note_.note_type,
                              .user_id = state_.user().id,
                              .note_id = note_.id,
                              .expected_content_revision = note_.content_revision,
                              .title = result.title,
                              .summary = result.summary,
                              .embedding = embedding,
                              .metadata = metadata_text,
                              .detected_type = detected,
                              .workout = result.workout_data ? &*result.workout_data : nullptr,
                              .workout_session_name = result.title,
                              .remove_workout = stored_workout};
    auto stored = persist_ai_note_and_fitness_update(**conn, update, single_note_embedding(app_));
    if (!stored) return fail_persist(stored.error());
    // Set even for a skipped update, so that finish() does not put the fallback title over a note
    // this update left alone. The tags are left alone then too, and their counts stay 0.
    ai_applied_ = true;
    if (*stored == AiNoteOutcome::Skipped) return true;
    const auto counts = sync_ai_note_tags(**conn, db::TagRepository(state_.clock()), note_.id, tags);
    tags_added_ = counts.linked;
    tags_removed_ = counts.removed;
    // Sent only when workout data changed, after the tags are synced; a plain note update does not
    // trigger it.
    if (*stored == AiNoteOutcome::AppliedWithFitnessChange) {
      (void)app_.platform.events.emit("workouts-updated", json::Value(nullptr));
    }
    return true;
  }

  // Whether the note's metadata as stored now carries a workout; unreadable metadata carries none.
  bool stored_metadata_has_workout() {
    // Reads the row again instead of using note_, whose metadata dates from before run() cleared
    // it. A failed connection, a failed read and a missing row all answer false.
    auto conn = state_.db()->acquire();
    if (!conn) return false;
    auto row = db::NoteRepository(state_.clock()).get_by_id(**conn, owner_key(), note_.id);
    if (!row || !*row) return false;
    const auto metadata = ai::parse_note_metadata_opt((**row).metadata);
    return metadata && metadata->workout.has_value();
  }

  // Ends the processor route when a connection or the write fails: the failure's text is stored
  // beside the Failed status. Returning false keeps finish() from replacing that status.
  bool fail_persist(const EnrichmentFailure& failure) {
    const std::string text = failure.text();
    log::warn(app::kAppTarget, "Retry atomic note/Fitness update failed for note {}: {}", note_.id,
              log::untrusted(text));
    set_status(db::ProcessingStatus::Failed, text);
    return false;
  }

  // --- route B: the shared extraction cascade ---

  bool run_cascade_route() {
    set_status(db::ProcessingStatus::Processing);
    // Stays empty in local-only mode and when the token cannot be resolved. Neither case ends the
    // retry: the cascade still runs, just without a token.
    std::optional<std::string> token;
    if (!pass_.local_only) {
      auto resolved = pass_.runtime.resolve_access_token(app_.runtime.stop_token());
      if (resolved) {
        token = std::move(*resolved);
      } else {
        log::info(app::kAppTarget,
                  "Retry extraction cannot use the prior auth scope; using deterministic fallback note_id={} error={}",
                  note_.id, log::untrusted(resolved.error().text()));
      }
    }
    // The template is handed on only for a note stored as a meeting; for other types it is
    // withheld even if the row has one.
    const bool meeting = note_.note_type == db::NoteType::Meeting;
    auto record = extraction::run_core_extraction_cascade(
        {.text = transcript_,
         .cloud = pass_.runtime.cloud,
         .access_token = std::move(token),
         .scope = &pass_.scope,
         .meeting_template = meeting ? note_.meeting_template : std::nullopt,
         .reference_date = capture_date_,
         .content_type_hint = content_hint_for(note_.note_type),
         .clock = state_.clock()},
        app_.runtime.stop_token());
    if (!record) {
      // The note keeps its stored transcript, so it has left the queue; it stays `processing`.
      log::info(app::kAppTarget, "Retry extraction stopped after a privacy-policy change note_id={} error={}",
                note_.id, record.error().to_string());
      return false;
    }
    // Has to run before the record is persisted, so that the workout is stored with its normalized
    // date.
    workouts::normalize_deferred_workout_date(record->workout_data, record->source, capture_date_);
    // Workout data outranks the content type: a record that carries a workout is logged as Workout
    // whatever type the cascade named.
    log_type_ = record->workout_data ? db::NoteType::Workout : note_type_for_content(record->content_type);

    const auto config = state_.agent().config().read();
    if (pass_.scope.privacy_check()) return close_after_privacy_change();
    auto conn = state_.db()->acquire();
    // Holds the outcome of both branches, so a missing connection and a failed persist share the
    // handling below.
    EnrichmentResult<void> stored;
    if (conn) {
      stored = persist_core_extraction({.db = **conn,
                                        .owner_key = owner_key(),
                                        .user_id = state_.user().id,
                                        .note_id = note_.id,
                                        .extraction = *record,
                                        .scope = pass_.scope,
                                        .events = {.events = &app_.platform.events},
                                        .start_embedding = single_note_embedding(app_)});
    } else {
      stored = store_failure(conn.error());
    }
    // Unlike the processor route, a failed write here does not mark the note Failed. ai_applied_
    // stays false and true is returned, so the note is completed with a title from its transcript.
    if (!stored) {
      log::warn(app::kAppTarget, "Retry shared extraction persist failed; keeping the transcript usable note_id={} error={}",
                note_.id, log::untrusted(stored.error().text()));
    } else {
      ai_applied_ = true;
    }
    return true;
  }

  // --- both routes ---

  void finish() {
    // Reached when no result was applied by either route. The summary is passed as nullopt, and a
    // failed title update is only logged, so the note is completed all the same.
    if (!ai_applied_) {
      const std::string title = records::capture_title(transcript_);
      if (auto titled = with_notes([&](db::Connection& c, const db::NoteRepository& notes) {
            return notes.update_title_summary(c, owner_key(), note_.id, title, std::nullopt);
          });
          !titled) {
        log::warn(app::kAppTarget, "Failed to update fallback title for note {}: {}", note_.id,
                  titled.error().to_string());
      }
    }
    // Written before the event goes out, so a listener that reloads the note on hearing it does
    // not find the earlier status.
    set_status(db::ProcessingStatus::Completed);
    (void)app_.platform.events.emit("note-ai-complete", json::Value(note_.id));
    log::info(app::kAppTarget,
              "Successfully retried note {} (chars={}, ai_applied={}, note_type={}, tags_added={}, tags_removed={})",
              note_.id, character_count(transcript_), ai_applied_, db::enum_text(log_type_), tags_added_,
              tags_removed_);
  }

  // The references and the transcript view below are borrowed from the caller of
  // enrich_retried_note().
  const app::AppHandle& app_;
  const app::AppState& state_;
  const RetryPass& pass_;
  const db::note::Model& note_;
  std::string_view transcript_;
  time::Date capture_date_;
  time::Timestamp started_at_{};
  // Serves the closing log line only. It starts as the stored type and is replaced once a route
  // has detected another.
  db::NoteType log_type_;
  // True once a route's results were stored or deliberately skipped; while false, finish() writes
  // the fallback title.
  bool ai_applied_ = false;
  // Filled by the processor route alone; after the cascade both counts are logged as 0.
  std::uint64_t tags_added_ = 0;
  std::uint64_t tags_removed_ = 0;
};

}  // namespace

void enrich_retried_note(const app::AppHandle& app, const RetryPass& pass, const db::note::Model& note,
                         std::string_view transcript, RetryPassCounters& counters) {
  // The object lives for this one call. Both counters rise together or not at all, so a note that
  // was closed early or failed changes neither.
  if (!RetriedNote(app, pass, note, transcript).run()) return;
  ++counters.resolved;
  ++counters.succeeded;
}

RetryPass current_retry_pass(const app::AppState& state, std::string owner_key) {
  const agent::PrivacyConfig privacy = state.agent().config_copy().privacy;
  const bool local_only = !privacy.allows_cloud_calls();
  auto runtime = app::TranscriptionRuntime::snapshot_for_capture(state, state.capture().current_capture_owner_context());
  // Must be built before `runtime` is moved into the result below.
  auto scope = ProcessingScope::from_runtime(runtime);
  return RetryPass{.owner_key = std::move(owner_key),
                   .privacy = privacy,
                   .local_only = local_only,
                   .use_ai_processor = !local_only && static_cast<bool>(*state.ai_processor()->read()),
                   .runtime = std::move(runtime),
                   .scope = std::move(scope)};
}

}  // namespace orlix::enrichment
