#include "dictation/live_finalisation.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "app/transcription_runtime.h"
#include "dictation/dictation_log.h"
#include "dictation/privacy_guarded_wait.h"
#include "dictation/transcript_audit.h"
#include "orlix/core/log.h"

namespace orlix::dictation {
namespace {

// The names and texts that set the two live stages apart.
struct StageTexts {
  std::string_view final_label;
  std::string_view partial_label;
  std::string_view short_clip_reason;
  std::string_view dictation;      // "Live dictation" / "Cloud-live dictation"
  std::string_view finalization;   // "Live" / "Cloud-live", before " finalization errored"
  std::string_view partial_name;   // "live" / "cloud-live", before " partial fallback"
  std::string_view long_error_end; // what follows the long dictation's error line
  bool logs_long_timeout;          // only the direct stage says why it ignores the partial on a timeout
};

constexpr StageTexts kDirect{"Gladia-Live", "Gladia-Live-Partial", "empty_direct_live_short_clip", "Live dictation",
                             "Live", "live", " to avoid truncation.", true};
constexpr StageTexts kRelay{"Cloud-Gladia-Live", "Cloud-Gladia-Live-Partial", "empty_cloud_live_short_clip",
                            "Cloud-live dictation", "Cloud-live", "cloud-live", ".", false};

std::string failed_line(LiveStage stage, const std::string& error) {
  return stage == LiveStage::Direct ? fmt::format("Live transcription failed: {}, falling back to batch", error)
                                    : fmt::format("Cloud-live transcription failed: {}. Falling back to batch.", error);
}

DictationTranscriptOutcome partial_result(const FinalisationContext& context, const StageTexts& texts,
                                          const std::string& partial) {
  auto normalised = audit_and_normalize_transcript(context.run_id, texts.partial_label, partial, context.duration_ms());
  return context.result(normalised.value_or(partial), "auto", texts.partial_label, std::nullopt);
}

}  // namespace

LiveFinal direct_final(std::unique_ptr<contracts::LiveTranscriptionStop> stop) {
  std::string latest = stop->preview();
  std::shared_ptr<contracts::LiveTranscriptionStop> shared(std::move(stop));
  return {[shared](std::stop_token) { return shared->stop_and_get_final(); }, std::move(latest)};
}

LiveFinal relay_final(cloud_live::CloudLiveTranscriptionStop stop) {
  std::string latest = stop.preview();
  auto shared = std::make_shared<std::optional<cloud_live::CloudLiveTranscriptionStop>>(std::move(stop));
  return {[shared](std::stop_token) -> Result<std::string> {
            if (!*shared) return error::Error::audio("Cloud live session already consumed");
            return std::move(**shared).stop_and_get_final();
          },
          std::move(latest)};
}

std::optional<DictationTranscriptOutcome> finalise_live(FinalisationContext& context, LiveStage stage, LiveFinal live) {
  const StageTexts& texts = stage == LiveStage::Direct ? kDirect : kRelay;
  const std::uint64_t d = context.duration_ms();
  const auto partial = partial_fallback(live.latest_text, d);
  const auto budget = stage == LiveStage::Direct ? context.budgets.direct_live_final : context.budgets.cloud_live_final;
  auto waited = run_privacy_guarded<Result<std::string>>(context.app, context.captured_privacy_generation, budget,
                                                         std::move(live.stop_and_get_final), {.caller = context.stop});
  if (waited.end == GuardedEnd::PrivacyChanged) {
    return retryable_failure(std::string(app::kPrivacyChangedWhileProcessing));
  }
  if (waited.end == GuardedEnd::Stopped) return stopped_failure();
  const double ratio_percent = static_cast<double>(context.recording.speech_ratio) * 100.0;

  if (waited.end == GuardedEnd::TimedOut) {
    const auto seconds = budget.count();
    if (d > kLongDictationMs && texts.logs_long_timeout) {
      log::warn(kDictationTarget,
                "{} finalization timed out after {}s (duration={}ms). Ignoring partial fallback for long dictation to "
                "avoid truncation.",
                texts.dictation, seconds, d);
    } else if (d <= kLongDictationMs && partial) {
      log::warn(kDictationTarget,
                "{} finalization timed out after {}s (duration={}ms). Using latest {} partial fallback ({} chars).",
                texts.dictation, seconds, d, texts.partial_name, partial->size());
      return partial_result(context, texts, *partial);
    }
    log::warn(kDictationTarget, "{} finalization timed out after {}s (duration={}ms). Falling back to batch/cloud "
              "transcription.", texts.dictation, seconds, d);
    return std::nullopt;
  }

  auto& final_text = *waited.value;
  if (!final_text) {
    const std::string error = final_text.error().to_string();
    if (d > kLongDictationMs) {
      log::warn(kDictationTarget, "{} finalization errored ({}). Ignoring partial fallback for long dictation "
                "(duration={}ms){}", texts.finalization, log::untrusted(error), d, texts.long_error_end);
    } else if (partial) {
      log::warn(kDictationTarget, "{} finalization errored ({}). Using latest {} partial fallback ({} chars).",
                texts.finalization, log::untrusted(error), texts.partial_name, partial->size());
      return partial_result(context, texts, *partial);
    }
    log::debug(kDictationTarget, "{}", log::untrusted(failed_line(stage, error)));
    return std::nullopt;
  }

  if (auto text = audit_and_normalize_transcript(context.run_id, texts.final_label, *final_text, d)) {
    return context.result(std::move(*text), "auto", texts.final_label, std::nullopt);
  }
  if (d <= kShortClipMs && context.local_engine_available) {
    context.force_local_if_available(texts.short_clip_reason);
    log::info(kDictationTarget, "{} transcript is empty (duration={}ms). Forcing local fallback for short clip.",
              texts.dictation, d);
    return std::nullopt;
  }
  if (fast_fails_as_no_speech(d, context.recording.speech_ratio)) {
    log::info(kDictationTarget,
              "{} transcript is empty (duration={}ms, speech_ratio={:.2f}%). Fast-failing to avoid slow fallback.",
              texts.dictation, d, ratio_percent);
    return no_speech_failure();
  }
  log::warn(kDictationTarget,
            "{} transcript is empty (duration={}ms, speech_ratio={:.2f}%). Falling back to batch/cloud transcription.",
            texts.dictation, d, ratio_percent);
  return std::nullopt;
}

}  // namespace orlix::dictation
