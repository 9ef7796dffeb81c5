#include "dictation/dictation_stop_rules.h"

#include <algorithm>

#include "dictation/dictation_time_limit.h"
#include "dictation/text_length.h"

namespace orlix::dictation {
namespace {

constexpr std::chrono::seconds kFormatBudgetBase{8};
constexpr std::size_t kFormatBudgetCharsPerSecond = 250;
constexpr std::size_t kFormatBudgetMaxExtraSeconds = 27;

}  // namespace

std::int64_t dictation_duration_ms(const app::RecordingSession& session, time::SteadyClock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - session.started_steady).count();
}

bool is_too_short_dictation(std::int64_t duration_ms) { return duration_ms < kShortestDictationMs; }

bool is_auto_stopped_dictation(std::int64_t duration_ms) {
  return duration_ms >= std::chrono::milliseconds(kDictationTimeoutAfter).count();
}

std::chrono::seconds adaptive_dictation_format_stage_timeout(std::string_view text) {
  const std::size_t extra = std::min(char_count(text) / kFormatBudgetCharsPerSecond, kFormatBudgetMaxExtraSeconds);
  return kFormatBudgetBase + std::chrono::seconds(static_cast<std::int64_t>(extra));
}

}  // namespace orlix::dictation
