// What the stages of a dictation's finalisation share: the recording and its owner, the run id of the audit
// lines, the captured privacy generation, the budgets, and the local fallback that a stage may force for the
// batch stage. One per finalisation; the stages run one after the other on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "dictation/dictation_transcript.h"
#include "dictation/finalisation_budgets.h"

namespace orlix::dictation {

inline constexpr std::string_view kNoSpeech = "No speech detected. Try speaking closer to the microphone.";

struct FinalisationContext {
  app::AppHandle& app;
  audio::RecordingResultDto recording;
  app::CaptureOwnerContext owner;
  std::string run_id;
  std::uint64_t captured_privacy_generation = 0;
  std::stop_token stop{};  // the caller's; the application's end is the runtime's
  FinalisationBudgets budgets{};
  std::shared_ptr<const transcription::TranscriptionService> transcription;
  std::optional<std::string> language;  // the service's language, for the cloud batch call
  bool local_engine_available = false;
  bool force_local = false;
  std::optional<std::string> local_fallback_reason;

  std::uint64_t duration_ms() const { return recording.duration_ms; }
  // Forces the batch stage onto the local engine for `reason`, when there is a local engine.
  void force_local_if_available(std::string_view reason) {
    if (!local_engine_available) return;
    force_local = true;
    local_fallback_reason = std::string(reason);
  }
  DictationTranscriptResult result(std::string text, std::string language_of_text, std::string_view provider,
                                   std::optional<float> confidence) const {
    return {.recording = recording, .text = std::move(text), .language = std::move(language_of_text),
            .provider = std::string(provider), .owner_key = owner.owner_key, .confidence = confidence};
  }
};

}  // namespace orlix::dictation
