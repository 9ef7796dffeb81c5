// The core extraction of a note's text as a cascade of three stages, each tried only when the one before is
// unavailable or failed: the backend's extraction, the local AI processor, then the rule-based extraction,
// which cannot fail. It stores nothing and emits nothing.
//   auto scope = ProcessingScope::from_runtime(runtime);
//   auto record = extraction::run_core_extraction_cascade(
//       {.text = transcript, .cloud = runtime.cloud, .access_token = token, .scope = &scope, .clock = clock});
//   if (!record) return;   // account-changed or privacy-changed: stop without storing
// With a scope, the read side of its privacy-operation lock is held for the whole backend call and the whole
// local processing (not for the rule-based stage), so a privacy change, which takes the write side after
// moving the privacy counter, waits for the call in flight and then stops the cascade at its next check.
// Blocks on the network and the model: run it on the blocking pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "contracts/account_session.h"
#include "app/rw_lock.h"
#include "cloud/cloud_client.h"
#include "records/core_extraction.h"
#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/timestamp.h"

namespace orlix::ai {
class AiProcessor;
struct MemoryContext;
struct ProcessingResult;
}  // namespace orlix::ai
namespace orlix::cloud {
struct CloudExtractResult;
}

namespace orlix::app {
struct TranscriptionRuntime;
}

namespace orlix::enrichment {


// What long-running note work carries to notice that the account or the privacy settings moved since it began.
struct ProcessingScope {
  std::string owner_key;
  std::uint64_t session_generation = 0;
  std::shared_ptr<const contracts::AccountSession> session;
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_generation;
  std::uint64_t privacy_generation_at_start = 0;
  std::shared_ptr<app::RwLock<std::monostate>> privacy_lock;

  // The scope of a capture's transcription: its owner, sign-in generation (the current one when the runtime
  // is bound to none), session store, privacy counter with its value at the capture, and privacy lock.
  static ProcessingScope from_runtime(const app::TranscriptionRuntime& runtime);

  // PrivacyChanged once the privacy counter moved (read with acquire ordering).
  std::optional<cloud::CloudError> privacy_check() const;
  // AccountChanged once the signed-in owner key or session generation differs from the scope's.
  std::optional<cloud::CloudError> owner_check() const;
  // The privacy check, then the owner check: the validator of the scope's backend calls.
  std::optional<cloud::CloudError> check() const;
  cloud::CloudValidator validator() const;
};

namespace extraction {

// The backend's reply as a record: source cloud, no embedding.
records::CoreExtraction core_extraction_from_cloud(cloud::CloudExtractResult reply);
// The local model's result as a record: source local, prompt version "extract-v1.9", its embedding; the content
// type is `hint` when one is given, else the model's.
records::CoreExtraction core_extraction_from_local(ai::ProcessingResult result, std::optional<ai::NoteContentType> hint);

// Holds the read side of the scope's privacy-operation lock until the guard goes.
app::RwLock<std::monostate>::ReadGuard read_privacy_lock(const ProcessingScope& scope);

struct CoreExtractionRequest {
  std::string_view text;
  const cloud::CloudClient& cloud;
  std::optional<std::string> access_token;  // none: the backend stage is skipped
  const ProcessingScope* scope = nullptr;   // none: no checks and no lock
  const ai::AiProcessor* processor = nullptr;  // none: the local stage is skipped
  const ai::MemoryContext* memory = nullptr;   // put in front of the local stage's prompt
  std::optional<std::string> meeting_template;
  std::optional<time::Date> reference_date;  // resolves relative dates; the capture date
  // Sent to the backend; overrides the local model's content type; never applied to the rule-based record.
  std::optional<ai::NoteContentType> content_type_hint;
  const time::Clock& clock;  // "today" of the rule-based stage
};

// The record of the first stage that succeeds. The only errors are AccountChanged and PrivacyChanged, found by
// the scope's checks; every other failure is logged ("Cloud extraction failed; falling back to
// local/heuristic", "Local extraction failed; falling back to heuristic") and passes to the next stage.
Expected<records::CoreExtraction, cloud::CloudError> run_core_extraction_cascade(const CoreExtractionRequest& request,
                                                                        std::stop_token stop = {});

}  // namespace extraction
}  // namespace orlix::enrichment
