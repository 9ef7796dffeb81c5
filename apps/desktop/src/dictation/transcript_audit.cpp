/*
 * Measures a transcript before and after trimming, logs the figures and returns a copy of the
 * trimmed text, or nothing when it is blank.
 */
#include "dictation/transcript_audit.h"

#include "dictation/dictation_log.h"
#include "dictation/text_length.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {

std::optional<std::string> audit_and_normalize_transcript(std::string_view run_id, std::string_view provider,
                                                          std::string_view transcript,
                                                          std::uint64_t audio_duration_ms) {
  const auto normalized = text::trim_white_space(transcript);
  const auto raw_chars = static_cast<std::int64_t>(char_count(transcript));
  const auto normalized_chars = static_cast<std::int64_t>(char_count(normalized));
  const double seconds = static_cast<double>(audio_duration_ms) / 1000.0;
  // The rate uses the trimmed count: 30 characters over 2,000 ms log 15.0. A duration of 0 logs
  // 0.0 instead of dividing by zero.
  const double chars_per_s = seconds > 0 ? static_cast<double>(normalized_chars) / seconds : 0.0;
  log::info(kDictationTarget,
            "Dictation transcript audit: run_id={}, provider={}, raw_chars={}, normalized_chars={}, delta_chars={}, "
            "chars_per_s_audio={:.1f}, normalized={}",
            run_id, provider, raw_chars, normalized_chars, raw_chars - normalized_chars, chars_per_s,
            normalized.size() != transcript.size());
  // Tested after the log call, so a blank transcript still leaves its audit line.
  if (normalized.empty()) return std::nullopt;
  return std::string(normalized);
}

}  // namespace orlix::dictation
