#include "enrichment/note_reprocessing.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/capture_delivery_fence.h"
#include "app/pooled_write.h"
#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_extract_result.h"
#include "cloud/cloud_format_result.h"
#include "enrichment/ai_note_persistence.h"
#include "enrichment/ai_note_tags.h"
#include "enrichment/cloud_fallback_extraction.h"
#include "enrichment/core_extraction_persistence.h"
#include "enrichment/detected_note_type.h"
#include "enrichment/extraction_cascade.h"
#include "enrichment/heuristic_extraction.h"
#include "enrichment/note_ai_progress.h"
#include "enrichment/speaker_names.h"
#include "notes/note_commands.h"
#include "notes/owner_scope.h"
#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/note_metadata_merge.h"
#include "orlix/ai/processor.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/tags.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/record.h"
#include "records/parsed_text.h"
#include "workouts/capture_workout.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kReprocessTarget = "orlix_desktop::commands::reprocess";
constexpr std::string_view kCloudProxy = "cloud_proxy";
constexpr std::string_view kCloudProxyModel = "cloud-proxy";
constexpr std::string_view kLocalGemini = "local_gemini";

// The record of the extraction stage that produced it, with that stage's labels.
struct StageRecord {
  records::CoreExtraction record;
  std::string provider;
  std::optional<std::string> model;
};

struct WorkoutChoice {
  std::optional<ai::WorkoutData> workout;
  std::optional<std::string> source;
  std::optional<bool> review;
  bool manual = false;
};

bool is_meeting_or_workout(db::NoteType type) { return type == db::NoteType::Meeting || type == db::NoteType::Workout; }

bool owner_is_signed_in(const auth::AuthStore& store, const app::CaptureOwnerContext& owner) {
  return store.local_owner_key() == owner.owner_key && store.clerk_session_generation() == owner.session_generation;
}

// The words of clip `shared` of `texts` (in link order) when its link still shares the note's own transcription
// row: that row holds the merged text once a merge wrote it back, the other clips' texts around the clip's own,
// and reading it whole would repeat them at every run.
std::string own_clip_text(const std::vector<std::string>& texts, std::size_t shared) {
  std::string before;
  for (std::size_t i = 0; i < shared; ++i) before += texts[i] + "\n\n";
  std::string after;
  for (std::size_t i = shared + 1; i < texts.size(); ++i) after += "\n\n" + texts[i];
  const std::string_view merged = texts[shared];
  if (merged.size() < before.size() + after.size() || !merged.starts_with(before) || !merged.ends_with(after)) {
    return texts[shared];
  }
  return std::string(merged.substr(before.size(), merged.size() - before.size() - after.size()));
}

// The texts of the note's clips joined by blank lines, oldest link first, when any holds more than white space:
// then written back as the main transcription's text. Otherwise nothing, and the note's own text stands.
std::optional<std::pair<std::string, std::size_t>> merged_clip_text(db::Connection& conn, const std::string& owner_key,
                                                                    const db::note::Model& note) {
  auto clips = db::NoteRecordingRepository().list_with_data(conn, note.id);
  if (!clips) {
    log::warn(kReprocessTarget, "Failed to load linked recordings while reprocessing note {}: {}", note.id,
              clips.error().to_string());
    return std::nullopt;
  }
  std::stable_sort(clips->begin(), clips->end(),
                   [](const auto& a, const auto& b) { return a.created_at < b.created_at; });
  std::vector<std::string> texts;
  texts.reserve(clips->size());
  for (const auto& clip : *clips) texts.push_back(clip.transcription_text);
  for (std::size_t i = 0; i < clips->size(); ++i) {
    if ((*clips)[i].transcription_id == note.transcription_id) texts[i] = own_clip_text(texts, i);
  }
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += "\n\n";
    joined += texts[i];
  }
  if (text::is_blank(joined)) return std::nullopt;
  if (auto written = db::TranscriptionRepository().update_text(conn, owner_key, note.transcription_id, joined);
      !written) {
    log::warn(kReprocessTarget, "Failed to persist merged transcript for note {}: {}", note.id,
              written.error().to_string());
  }
  return std::pair(std::move(joined), clips->size());
}

// The user's speaker names over those the last meeting recap resolved.
std::map<std::string, std::string> speaker_name_map(const std::optional<std::string>& metadata) {
  if (!metadata) return {};
  auto read = ai::read_note_metadata(*metadata);
  if (!read) return {};
  std::map<std::string, std::string> names = read->ai_speaker_names;
  for (const auto& [label, name] : read->speaker_names) names.insert_or_assign(label, name);
  return names;
}

// One run: what it loaded, the token it holds and how far the renewals went.
class Run {
 public:
  Run(const app::AppHandle& app, const app::TranscriptionRuntime& runtime, ProcessingScope scope, std::int64_t note_id,
      std::stop_token stop)
      : app_(app), runtime_(runtime), scope_(std::move(scope)), note_id_(note_id), stop_(std::move(stop)) {}

  std::optional<std::string> token;
  const ai::AiProcessor* processor = nullptr;

  StageRecord extract(std::string_view text, time::Date reference_date, const db::note::Model& note) {
    if (token) {
      if (auto record = cloud_extraction(text, reference_date, note)) return std::move(*record);
    }
    if (processor != nullptr) {
      auto result = processor->process_with_context_at_date(text, nullptr, reference_date);
      if (result) {
        return {extraction::core_extraction_from_local(std::move(*result), std::nullopt), std::string(kLocalGemini),
                processor->model_name()};
      }
      log::warn(kReprocessTarget, "Reprocess note {}: local AI processing failed: {}", note_id_,
                log::untrusted(result.error().to_string()));
    }
    records::CoreExtraction record = enrichment::heuristic_core_extraction(text, app_.state->clock(), stop_);
    workouts::normalize_deferred_workout_date(record.workout_data, record.source, reference_date);
    return {std::move(record), std::string(records::source_label(records::CoreExtractionSource::Heuristic)), std::nullopt};
  }

  // Fills the formatting fields of `update`; leaves them as they are when no formatter answered.
  void format(std::string_view text, ai::NoteMetadata& update) {
    if (token) {
      if (auto formatted = cloud_format(text)) {
        update.template_name = formatted->detected_mode;
        update.formatted_text = formatted->formatted;
        update.template_confidence = formatted->confidence;
        update.format_provider = std::string(kCloudProxy);
        update.format_model = std::string(kCloudProxyModel);
        return;
      }
    }
    if (processor != nullptr) {
      const auto formatted =
          processor->format_for_keyboard_with_context_and_cleanup(text, std::nullopt, std::nullopt, std::nullopt,
                                                                  std::nullopt, {});
      update.template_name = std::string(json::enum_name(formatted.content_type));
      update.formatted_text = formatted.formatted_text;
      update.template_confidence = formatted.confidence;
      update.format_provider = std::string(kLocalGemini);
      update.format_model = processor->model_name();
    }
  }

 private:
  // `call` with the run's token; after its first "Session expired" in a stage, the token is renewed once and
  // `call` made again. Nothing when the renewal gave no token or failed (logged with the stage's texts).
  template <class Call>
  auto with_one_renewal(Call call, std::string_view no_token_text, std::string_view refresh_failed_text)
      -> std::optional<decltype(call(std::string()))> {
    auto reply = call(*token);
    if (reply || reply.error().kind() != cloud::CloudError::Kind::SessionExpired) return reply;
    auto fresh = runtime_.refresh_rejected_access_token(*token, stop_);
    if (!fresh) {
      log::warn(kReprocessTarget, "{}", fmt::format(fmt::runtime(refresh_failed_text), note_id_, fresh.error().text()));
      return std::nullopt;
    }
    if (!*fresh) {
      log::warn(kReprocessTarget, "{}", fmt::format(fmt::runtime(no_token_text), note_id_));
      return std::nullopt;
    }
    token = std::move(**fresh);  // every later backend call of the run uses it too
    return call(*token);
  }

  std::optional<StageRecord> cloud_extraction(std::string_view text, time::Date reference_date,
                                              const db::note::Model& note) {
    const auto hint = content_hint_for(note.note_type);
    const cloud::CloudExtractRequest body{
        .text = std::string(text),
        .reference_date = time::format_date(reference_date),
        .content_type_hint = hint ? std::optional(std::string(json::enum_name(*hint))) : std::nullopt,
        .meeting_template = note.note_type == db::NoteType::Meeting ? note.meeting_template : std::nullopt};
    auto reply = with_one_renewal(
        [&](const std::string& access_token) {
          return runtime_.cloud.extract_with_mode_at_date_validated(access_token, body, scope_.validator(), stop_);
        },
        "Reprocess note {}: cloud session expired and refresh returned no token",
        "Reprocess note {}: cloud session expired and token refresh failed: {}");
    if (!reply) return std::nullopt;
    if (!*reply) {
      log::warn(kReprocessTarget, "Reprocess note {}: cloud extraction failed, trying local fallback: {}", note_id_,
                log::untrusted(reply->error().to_string()));
      return std::nullopt;
    }
    return StageRecord{extraction::core_extraction_from_cloud(std::move(**reply)), std::string(kCloudProxy),
                       std::string(kCloudProxyModel)};
  }

  std::optional<cloud::CloudFormatResult> cloud_format(std::string_view text) {
    const cloud::CloudFormatRequest request{.text = std::string(text)};
    auto reply = with_one_renewal(
        [&](const std::string& access_token) {
          return runtime_.cloud.format_with_validator(request, access_token, scope_.validator(), stop_);
        },
        "Reprocess formatter cloud session expired and refresh returned no token for note {}",
        "Reprocess formatter cloud session expired and token refresh failed for note {}: {}");
    if (!reply) return std::nullopt;
    if (!*reply) {
      log::warn(kReprocessTarget, "Reprocess formatter cloud call failed for note {}: {}", note_id_,
                log::untrusted(reply->error().to_string()));
      return std::nullopt;
    }
    return std::move(**reply);
  }

  const app::AppHandle& app_;
  const app::TranscriptionRuntime& runtime_;
  ProcessingScope scope_;
  std::int64_t note_id_;
  std::stop_token stop_;
};

// The workout the result stores: the user's own stays; otherwise the record's, with circuit blocks read from
// the text when it has none (marked for review then).
WorkoutChoice choose_workout(const std::optional<ai::NoteMetadata>& manual, const records::CoreExtraction& record,
                             std::string_view text, std::stop_token stop) {
  if (manual) return {.workout = manual->workout, .source = "manual", .review = false, .manual = true};
  if (!record.workout_data) return {};
  WorkoutChoice choice{.workout = record.workout_data, .source = "ai"};
  if (choice.workout->blocks.empty()) {
    if (auto blocks = workouts::derive_workout_blocks_from_transcript(text, std::move(stop))) {
      choice.workout->blocks = std::move(*blocks);
      choice.source = "fallback";
      choice.review = true;
    }
  }
  return choice;
}

// How a run that reached the extraction ends, in the order store() decides it.
enum class ReprocessEnding {
  Stored,        // the result is stored, the tags synced and the note marked completed
  AccountMoved,  // the account changed during the run: nothing is stored and the note is marked failed
  StoreFailed,   // the storing transaction failed: the note is marked failed and the window told
  Cancelled,     // the caller cancelled the run: nothing is stored, the note keeps its status and the window is told
};

using Reply = EnrichmentResult<notes::types::NoteResponse>;
using Step = EnrichmentResult<void>;

EnrichmentFailure account_moved() {
  return EnrichmentFailure(EnrichmentFailureKind::Failed, std::string(app::kCaptureSavedToOriginalAccount));
}
EnrichmentFailure not_found(std::string text) {
  return EnrichmentFailure(EnrichmentFailureKind::NotFound, std::move(text));
}

// What the extraction produced and the metadata update built from it.
struct Analysis {
  StageRecord stage;
  WorkoutChoice workout;
  db::NoteType derived_type = db::NoteType::Voice;
  ai::NoteMetadata update;
  bool keep_recap = false;  // a meeting whose stored recap the run could not replace
};

// One reprocessing from the loaded note to its reply. Owns what the run loaded and every way out once the
// note is marked processing.
class Reprocessing {
 public:
  Reprocessing(const app::AppHandle& app, std::int64_t note_id, app::CaptureOwnerContext owner, UserContent content,
               std::stop_token stop)
      : app_(app),
        state_(*app.state),
        store_(*state_.auth_store()),
        events_(app.platform.events),
        notes_(state_.clock()),
        owner_(std::move(owner)),
        runtime_(app::TranscriptionRuntime::snapshot_for_capture(state_, owner_)),
        note_id_(note_id),
        content_(content),
        stop_(std::move(stop)) {}

  void announce() {
    emit_note_ai_progress(events_, note_id_, "analysis", std::nullopt, std::nullopt,
                          "Extracting summary, tags, and actions");
    notes::ensure_local_owner_scope_logging_failure(*state_.db(), owner_.owner_key, store_.local_owner_aliases(),
                                                    fmt::format("reprocessing note {}", note_id_));
  }

  Step load_note() {
    auto conn = state_.db()->acquire();
    if (!conn) return store_failure(conn.error());
    auto with_data = notes_.get_with_data(**conn, owner_.owner_key, note_id_);
    if (!with_data) return store_failure(with_data.error());
    auto row = notes_.get_by_id(**conn, owner_.owner_key, note_id_);
    if (!row) return store_failure(row.error());
    if (!*with_data || !*row) return not_found("Note not found");
    loaded_ = std::move(**with_data);
    note_ = std::move(**row);
    stored_ = ai::parse_note_metadata_opt(note_->metadata);
    return {};
  }

  // The backends the run may use: none in offline or confirm-first mode; else the local AI processor and the
  // session's token, resolved before the clips' merge writes anything back, so a token failure leaves the
  // note as it was.
  Step resolve_backends(const ai::AiProcessor* processor) {
    ProcessingScope scope = ProcessingScope::from_runtime(runtime_);
    scope.privacy_generation_at_start = scope.privacy_generation->load(std::memory_order_acquire);
    run_.emplace(app_, runtime_, std::move(scope), note_id_, stop_);
    privacy_ = state_.agent().config_copy().privacy;
    if (privacy_.offline_only || privacy_.confirm_api_calls) return {};
    run_->processor = processor;
    auto token = runtime_.resolve_access_token(stop_);
    if (!token) return failure_as(EnrichmentFailureKind::Failed, token.error());
    run_->token = std::move(*token);
    return {};
  }

  Step prepare_text(ReprocessText source) {
    auto conn = state_.db()->acquire();
    if (!conn) return store_failure(conn.error());
    text_ = loaded_->transcription_text;
    if (source == ReprocessText::FromClips) {
      if (auto merged = merged_clip_text(**conn, owner_.owner_key, *note_)) {
        std::tie(text_, clips_) = std::move(*merged);
      }
    }
    if (text_.empty()) {
      return EnrichmentFailure(EnrichmentFailureKind::InvalidInput, "Note has no transcription text to process");
    }
    if (note_->note_type != db::NoteType::Meeting) {
      text_ = meeting::apply_speaker_names(text_, speaker_name_map(note_->metadata));
    }
    auto main = db::TranscriptionRepository().get_by_id(**conn, owner_.owner_key, note_->transcription_id);
    if (!main) return store_failure(main.error());
    if (!*main) return not_found("Main transcription not found");
    transcription_provider_ = std::move((**main).provider);
    return {};
  }

  void analyse() {
    log::info(kReprocessTarget, "Reprocessing note {} with merged transcript: clips={}, chars={}", note_id_, clips_,
              text::count_code_points(text_));
    set_status(db::ProcessingStatus::Processing, std::nullopt);
    const time::Timestamp started = state_.clock().now();
    Analysis& a = analysis_.emplace(
        Analysis{.stage = run_->extract(text_, time::local_date(note_->created_at), *note_)});
    const time::Timestamp ended = state_.clock().now();
    a.workout = choose_workout(ai::manual_workout_metadata(stored_), a.stage.record, text_, stop_);
    a.derived_type = a.workout.manual ? db::NoteType::Workout : note_type_for_content(a.stage.record.content_type);
    fill_update(a, started, ended);
    a.keep_recap = note_->note_type == db::NoteType::Meeting && stored_ && stored_->meeting_schema_version &&
                   !a.stage.record.meeting_recap;
    if (a.keep_recap) {
      log::warn(kReprocessTarget,
                "Meeting reprocess did not return an operational recap; preserving the existing recap note_id={}",
                note_id_);
      a.update.pipeline_version.reset();
      a.update.action_items.clear();
      a.update.task_proposals.clear();
    }
    if (!is_meeting_or_workout(note_->note_type) && !is_meeting_or_workout(a.derived_type)) {
      run_->format(text_, a.update);
    }
  }

  ReprocessEnding store() {
    // A cancelled run's stages ended early, so its record is at best a partial one: the note keeps what it had.
    if (stop_.stop_requested()) return ReprocessEnding::Cancelled;
    if (!owner_is_signed_in(store_, owner_)) return ReprocessEnding::AccountMoved;
    Analysis& a = *analysis_;
    const records::CoreExtraction& record = a.stage.record;
    const bool keep_text = content_ == UserContent::Preserve || a.keep_recap;
    const std::string title = keep_text ? note_->title : record.title;
    const AiNoteUpdate result{.owner_key = owner_.owner_key,
                              .starting_type = note_->note_type,
                              .user_id = state_.user().id,
                              .note_id = note_id_,
                              .expected_content_revision = note_->content_revision,
                              .title = title,
                              .summary = keep_text ? note_->summary : std::optional(record.summary),
                              .embedding = record.embedding,
                              .metadata = ai::merge_note_metadata(note_->metadata, std::move(a.update)),
                              .detected_type = a.derived_type,
                              .workout = a.workout.workout ? &*a.workout.workout : nullptr,
                              .workout_session_name = title,
                              .workout_from_flat_list = a.workout.manual,
                              .remove_workout = stored_ && stored_->workout};
    AiNoteOutcome outcome = AiNoteOutcome::Skipped;
    {
      auto conn = state_.db()->acquire();
      auto persisted = conn ? persist_ai_note_and_fitness_update(**conn, result, single_note_embedding(app_))
                            : EnrichmentResult<AiNoteOutcome>(store_failure(conn.error()));
      if (!persisted) {
        failure_ = failure_as(persisted.error().kind(), "Failed to update note and Fitness history: ",
                              persisted.error());
        return ReprocessEnding::StoreFailed;
      }
      outcome = *persisted;
      if (outcome != AiNoteOutcome::Skipped) link_tags(**conn, record.tags);
    }
    const bool still_signed_in = owner_is_signed_in(store_, owner_);
    if (outcome == AiNoteOutcome::AppliedWithFitnessChange && still_signed_in) {
      (void)events_.emit("workouts-updated", json::Value(nullptr));
    }
    set_status(db::ProcessingStatus::Completed, std::nullopt);
    if (still_signed_in) {
      emit_note_ai_progress(events_, note_id_, "completed", std::nullopt, std::nullopt, "AI processing complete");
      emit_note_ai_complete(events_, note_id_);
    }
    return ReprocessEnding::Stored;
  }

  // Every way a run that marked the note processing ends.
  Reply end(ReprocessEnding ending) {
    switch (ending) {
      case ReprocessEnding::Stored:
        log_completion();
        return refreshed_note();
      case ReprocessEnding::AccountMoved:
        set_status(db::ProcessingStatus::Failed, app::kCaptureSavedToOriginalAccount);
        return account_moved();
      case ReprocessEnding::StoreFailed: {
        const std::string text = failure_->text();
        set_status(db::ProcessingStatus::Failed, text);
        emit_note_ai_progress(events_, note_id_, "failed", std::nullopt, std::nullopt, text);
        emit_note_ai_complete(events_, note_id_);
        return *failure_;
      }
      case ReprocessEnding::Cancelled:
        set_status(note_->processing_status, std::nullopt);
        emit_note_ai_progress(events_, note_id_, "failed", std::nullopt, std::nullopt, kReprocessCancelledText);
        emit_note_ai_complete(events_, note_id_);
        return EnrichmentFailure(EnrichmentFailureKind::Failed, std::string(kReprocessCancelledText));
    }
    return *failure_;  // unreachable: every ending is listed
  }

 private:
  // The note's status, best effort: a failed write is logged and the run goes on.
  void set_status(db::ProcessingStatus status, std::optional<std::string_view> error) {
    const app::BestEffortWrite write_of{.what = "processing status", .note = "reprocessed note", .note_id = note_id_};
    app::write_logging_failure(*state_.db(), write_of, [&](db::Connection& conn) {
      return notes_.update_processing_status(conn, owner_.owner_key, note_id_, status, error);
    });
  }

  void fill_update(Analysis& a, time::Timestamp started, time::Timestamp ended) const {
    const records::CoreExtraction& record = a.stage.record;
    ai::NoteMetadata& update = a.update;
    update.processing_duration_ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count()));
    update.processing_started_at = records::utc_instant_text(started);
    update.processing_completed_at = records::utc_instant_text(ended);
    // In redact mode the note's words stay out of its metadata, as everywhere else they would be stored.
    if (!privacy_.redact_mode) update.raw_text = text_;
    update.transcription_provider = transcription_provider_;
    update.analysis_provider = a.stage.provider;
    update.analysis_model = a.stage.model;
    update.pipeline_version = record.prompt_version;
    update.detected_content_type = a.workout.manual ? "workout" : std::string(json::enum_name(record.content_type));
    for (const auto& tag : record.tags) {
      const std::string_view name = text::trim_white_space(tag.name);
      if (!name.empty()) update.detected_tags.emplace_back(name);
    }
    update.action_items = ai::action_items_to_note_action_items(record.action_items);
    update.task_proposals = ai::action_items_to_task_proposals(record.action_items);
    update.project_hint = record.project_hint;
    // The user's own workout is already stored: handing it to the merge again would append its exercises to
    // themselves. The storing transaction still rebuilds its session from it.
    if (!a.workout.manual) update.workout = a.workout.workout;
    update.workout_source = a.workout.source;
    update.workout_review = a.workout.review;
    if (record.meeting_recap) fill_meeting_recap_fields(update, *record.meeting_recap);
  }

  // Preserving the user's content only adds the AI tags; otherwise the note's AI tags become the record's.
  void link_tags(db::Connection& conn, std::span<const ai::Tag> tags) {
    const db::TagRepository repository(state_.clock());
    if (content_ == UserContent::Preserve) {
      tags_added_ = add_ai_note_tags(conn, repository, note_id_, tags);
      return;
    }
    const TagSyncCounts counts = sync_ai_note_tags(conn, repository, note_id_, tags);
    tags_added_ = counts.linked;
    tags_removed_ = counts.removed;
  }

  void log_completion() const {
    const Analysis& a = *analysis_;
    log::info(kReprocessTarget,
              "Reprocess note {} complete (chars={}, detected_content_type={}, note_type={}, analysis_provider={}, "
              "analysis_model={}, tags_added={}, tags_removed={})",
              note_id_, text::count_code_points(text_),
              a.workout.manual ? "workout" : json::enum_name(a.stage.record.content_type),
              db::enum_text(a.derived_type), a.stage.provider,
              a.stage.model ? "Some(\"" + *a.stage.model + "\")" : std::string("None"), tags_added_, tags_removed_);
  }

  Reply refreshed_note() {
    std::optional<db::NoteWithData> refreshed;
    {
      auto conn = state_.db()->acquire();
      if (!conn) return store_failure(conn.error());
      auto reloaded = notes_.get_with_data(**conn, owner_.owner_key, note_id_);
      if (!reloaded) return store_failure(reloaded.error());
      if (!*reloaded) return not_found("Note not found after update");
      refreshed = std::move(**reloaded);
    }
    std::vector<db::NoteWithData> one;
    one.push_back(std::move(*refreshed));
    auto responses = notes::note_responses(state_, std::move(one));
    if (!responses) return failure_as(EnrichmentFailureKind::Store, responses.error());
    if (!state_.capture().capture_owner_is_current(owner_)) return account_moved();
    return std::move(responses->front());
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  const auth::AuthStore& store_;
  platform::EventSink& events_;
  const db::NoteRepository notes_;
  const app::CaptureOwnerContext owner_;
  const app::TranscriptionRuntime runtime_;
  const std::int64_t note_id_;
  const UserContent content_;
  std::stop_token stop_;

  // What the run loaded and worked out, step by step.
  std::optional<db::NoteWithData> loaded_;
  std::optional<db::note::Model> note_;
  std::optional<ai::NoteMetadata> stored_;
  std::optional<Run> run_;
  agent::PrivacyConfig privacy_;
  std::string text_;
  std::size_t clips_ = 1;
  std::string transcription_provider_;
  std::optional<Analysis> analysis_;
  std::size_t tags_added_ = 0;
  std::size_t tags_removed_ = 0;
  std::optional<EnrichmentFailure> failure_;  // why the storing transaction failed
};

}  // namespace

EnrichmentResult<notes::types::NoteResponse> reprocess_note_scoped(const app::AppHandle& app, std::int64_t note_id,
                                                                   std::optional<app::CaptureOwnerContext> given_owner,
                                                                   UserContent content, ReprocessText source,
                                                                   std::stop_token stop) {
  const app::AppState& state = *app.state;
  const auto processor_slot = state.ai_processor()->read();  // held to the end of the run
  const auth::AuthStore& store = *state.auth_store();
  const app::CaptureOwnerContext owner = given_owner.value_or(
      app::CaptureOwnerContext{store.local_owner_key(), store.clerk_session_generation()});
  if (!owner_is_signed_in(store, owner)) return account_moved();

  Reprocessing run(app, note_id, owner, content, std::move(stop));
  run.announce();
  if (auto loaded = run.load_note(); !loaded) return loaded.error();
  if (auto backends = run.resolve_backends(processor_slot->get()); !backends) return backends.error();
  if (auto prepared = run.prepare_text(source); !prepared) return prepared.error();
  run.analyse();
  return run.end(run.store());
}

}  // namespace orlix::enrichment
