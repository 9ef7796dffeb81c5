/*
 * Produces one extraction record by trying the backend, then the local processor, then the rules.
 * A stage answers with a record, with an error that ends the cascade, or with nothing, which
 * passes the work on. ProcessingScope carries the owner, session and privacy counter a run started
 * with, and its checks compare them with the current values. Each request made under a scope holds
 * the privacy read lock, taken before the check.
 */
#include "enrichment/extraction_cascade.h"

#include <utility>

#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_extract_result.h"
#include "enrichment/extraction_log_target.h"
#include "enrichment/heuristic_extraction.h"
#include "orlix/ai/processor.h"
#include "orlix/core/log.h"
#include "orlix/json/record.h"

namespace orlix::enrichment {
namespace {

// Stamped on local records; a cloud record brings its version in the reply.
constexpr std::string_view kLocalPromptVersion = "extract-v1.9";

}  // namespace

// Sets no embedding, unlike the local conversion, so one has to be made separately for the note.
records::CoreExtraction extraction::core_extraction_from_cloud(cloud::CloudExtractResult reply) {
  return records::CoreExtraction{.title = std::move(reply.title),
                        .summary = std::move(reply.summary),
                        .content_type = reply.content_type,
                        .tags = std::move(reply.tags),
                        .action_items = std::move(reply.action_items),
                        .project_hint = std::move(reply.project_hint),
                        .workout_data = std::move(reply.workout_data),
                        .meeting_recap = std::move(reply.meeting_recap),
                        .prompt_version = std::move(reply.prompt_version),
                        .source = records::CoreExtractionSource::Cloud};
}

// The hint outranks the model: with a Task hint and a result typed Meeting, the record says Task.
// No meeting recap is set on this path.
records::CoreExtraction extraction::core_extraction_from_local(ai::ProcessingResult result,
                                                     std::optional<ai::NoteContentType> hint) {
  return records::CoreExtraction{.title = std::move(result.title),
                        .summary = std::move(result.summary),
                        .content_type = hint.value_or(result.content_type),
                        .tags = std::move(result.tags),
                        .action_items = std::move(result.action_items),
                        .project_hint = std::move(result.project_hint),
                        .workout_data = std::move(result.workout_data),
                        .prompt_version = std::string(kLocalPromptVersion),
                        .source = records::CoreExtractionSource::Local,
                        .embedding = db::Blob{std::move(result.embedding)}};
}

namespace {

// Without a scope there is nothing to compare, so the run goes on.
std::optional<cloud::CloudError> privacy_moved(const ProcessingScope* scope) {
  return scope != nullptr ? scope->privacy_check() : std::nullopt;
}

// One stage's attempt: the record, a reason to stop the whole cascade, or nothing (go on to the next stage).
using StageOutcome = std::optional<Expected<records::CoreExtraction, cloud::CloudError>>;

// Needs an access token in the request; the cascade tests for it before calling.
StageOutcome cloud_stage(const extraction::CoreExtractionRequest& request, std::stop_token stop) {
  const ProcessingScope* scope = request.scope;
  std::optional<app::RwLock<std::monostate>::ReadGuard> lock;
  if (scope != nullptr) {
    // Lock first, then check: the other way round, the settings could change between the check and
    // the lock.
    lock.emplace(extraction::read_privacy_lock(*scope));
    if (auto stopped = scope->check()) return *stopped;
  }
  const cloud::CloudExtractRequest body{
        .text = std::string(request.text),
        .reference_date = request.reference_date ? std::optional(time::format_date(*request.reference_date))
                                                 : std::nullopt,
        .content_type_hint = request.content_type_hint
                                 ? std::optional(std::string(json::enum_name(*request.content_type_hint)))
                                 : std::nullopt,
        .meeting_template = request.meeting_template};
  // Without a scope the validator never objects.
  const cloud::CloudValidator validator =
      scope != nullptr ? scope->validator() : cloud::CloudValidator([] { return std::optional<cloud::CloudError>(); });
  auto reply = request.cloud.extract_with_mode_at_date_validated(*request.access_token, body, validator, stop);
  // Released as soon as the call is over, so a waiting settings change is not held up by the later
  // stages. From here on only the counter tells whether the settings moved.
  lock.reset();
  if (reply) {
    // Even a good reply is discarded when the counter moved.
    if (auto moved = privacy_moved(scope)) return *moved;
    return extraction::core_extraction_from_cloud(std::move(*reply));
  }
  log::warn(kExtractionTarget, "Cloud extraction failed; falling back to local/heuristic error={}",
            log::untrusted(reply.error().to_string()));
  // Checked before falling back as well, so that a privacy change ends the cascade instead of
  // passing the text to the next stage.
  if (auto moved = privacy_moved(scope)) return *moved;
  return std::nullopt;
}

// Needs a processor in the request. It takes no stop token, so a quit does not interrupt a local
// run from here.
StageOutcome local_stage(const extraction::CoreExtractionRequest& request) {
  const ProcessingScope* scope = request.scope;
  std::optional<app::RwLock<std::monostate>::ReadGuard> lock;
  if (scope != nullptr) {
    lock.emplace(extraction::read_privacy_lock(*scope));
    if (auto stopped = scope->check()) return *stopped;
  }
  auto result = request.processor->process_with_context_at_date(request.text, request.memory, request.reference_date);
  lock.reset();
  if (result) return extraction::core_extraction_from_local(std::move(*result), request.content_type_hint);
  log::warn(kExtractionTarget, "Local extraction failed; falling back to heuristic error={}",
            log::untrusted(result.error().to_string()));
  if (auto moved = privacy_moved(scope)) return *moved;
  return std::nullopt;
}

}  // namespace

ProcessingScope ProcessingScope::from_runtime(const app::TranscriptionRuntime& runtime) {
  // The generation recorded at capture is preferred; when there is none, the value is read from
  // the store at this call.
  return ProcessingScope{
      .owner_key = runtime.owner_key,
      .session_generation = runtime.auth_generation.value_or(runtime.auth_store->clerk_session_generation()),
      .session = runtime.auth_store,
      .privacy_generation = runtime.privacy_generation,
      .privacy_generation_at_start = runtime.privacy_generation_at_capture,
      .privacy_lock = runtime.privacy_lock};
}

std::optional<cloud::CloudError> ProcessingScope::privacy_check() const {
  if (privacy_generation->load(std::memory_order_acquire) != privacy_generation_at_start) {
    return cloud::CloudError::privacy_changed();
  }
  return std::nullopt;
}

// Either difference is enough: the same owner key under another session generation still counts as
// a changed account.
std::optional<cloud::CloudError> ProcessingScope::owner_check() const {
  if (session->local_owner_key() != owner_key || session->session_generation() != session_generation) {
    return cloud::CloudError::account_changed();
  }
  return std::nullopt;
}

// Privacy comes first, so when both have moved the caller is told about the privacy change.
std::optional<cloud::CloudError> ProcessingScope::check() const {
  if (auto moved = privacy_check()) return moved;
  return owner_check();
}

// Captures a copy of the scope, so the validator stays usable after the original is gone. The
// counter and the session are reached through pointers, so each call sees their current values.
cloud::CloudValidator ProcessingScope::validator() const {
  return [scope = *this] { return scope.check(); };
}

namespace extraction {

// The lock guards no data of its own; it only keeps writers out while a request runs. The caller
// must keep the guard, since dropping it unlocks at once.
app::RwLock<std::monostate>::ReadGuard read_privacy_lock(const ProcessingScope& scope) {
  return scope.privacy_lock->read();
}

// Example: with a token and a processor, a failed backend call leads to the local stage, and a
// failure there to the rules. With neither, the rules run straight away.
Expected<records::CoreExtraction, cloud::CloudError> run_core_extraction_cascade(const CoreExtractionRequest& request,
                                                                        std::stop_token stop) {
  if (auto moved = privacy_moved(request.scope)) return *moved;
  if (request.access_token) {
    if (auto outcome = cloud_stage(request, stop)) return std::move(*outcome);
  }
  if (request.processor != nullptr) {
    if (auto outcome = local_stage(request)) return std::move(*outcome);
  }
  if (auto moved = privacy_moved(request.scope)) return *moved;
  // The rules get only the text and the clock; the content hint, the reference date and the memory
  // play no part here.
  return enrichment::heuristic_core_extraction(request.text, request.clock);
}

}  // namespace extraction
}  // namespace orlix::enrichment
