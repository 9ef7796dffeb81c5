// The numbers that shape a stopped dictation's finalisation, all from its duration d (milliseconds): how long
// each stage may wait, when a live session's latest text may stand in for its final transcript, and when an
// empty live transcript of a quiet clip fails at once as no speech instead of waiting for a batch run. Pure.
//   const auto budgets = finalisation_budgets(recording.duration_ms);
//   auto partial = partial_fallback(stop->preview(), recording.duration_ms);
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::dictation {

struct FinalisationBudgets {
  std::chrono::seconds cloud_batch;       // 8 s up to 2 s of audio, 12 s up to 8 s, then 12 s + d/3 s, at most 120 s
  std::chrono::seconds local;             // 12 s + d/3 s, at most 45 s
  std::chrono::seconds direct_live_final; // 2 s + d/8 s, at most 10 s
  std::chrono::seconds cloud_live_final;  // 8 s + d/12 s, 1 s more from 25 s of audio, at most 14 s
  friend bool operator==(const FinalisationBudgets&, const FinalisationBudgets&) = default;
};

FinalisationBudgets finalisation_budgets(std::uint64_t duration_ms);

// The trimmed latest text when it has at least 2 characters (up to 4 s of audio) or 6 (longer); else none.
std::optional<std::string> partial_fallback(std::string_view latest_text, std::uint64_t duration_ms);

// Up to 4.5 s of audio a clip is short: an empty transcript of it goes to the local engine when there is one.
inline constexpr std::uint64_t kShortClipMs = 4500;
// Beyond 15 s a partial text is never used, so that a long dictation is not cut short.
inline constexpr std::uint64_t kLongDictationMs = 15000;

// True for an empty live transcript of a clip so short and quiet that it holds no speech: up to 1599 ms with a
// speech ratio of at most 0.2, or up to 3000 ms with at most 0.12.
bool fast_fails_as_no_speech(std::uint64_t duration_ms, float speech_ratio);

}  // namespace orlix::dictation
