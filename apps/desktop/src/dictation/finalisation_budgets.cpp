#include "dictation/finalisation_budgets.h"

#include <algorithm>

#include "dictation/text_length.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {

using std::chrono::seconds;

FinalisationBudgets finalisation_budgets(std::uint64_t d) {
  const auto whole = [](std::uint64_t value) { return seconds(static_cast<seconds::rep>(value)); };
  const seconds cloud_batch = d <= 2000 ? seconds(8) : d <= 8000 ? seconds(12) : std::min(seconds(12) + whole(d / 3000), seconds(120));
  const seconds cloud_live = seconds(8) + whole(d / 12000) + (d >= 25000 ? seconds(1) : seconds(0));
  return {.cloud_batch = cloud_batch,
          .local = std::min(seconds(12) + whole(d / 3000), seconds(45)),
          .direct_live_final = std::min(seconds(2) + whole(d / 8000), seconds(10)),
          .cloud_live_final = std::min(cloud_live, seconds(14))};
}

std::optional<std::string> partial_fallback(std::string_view latest_text, std::uint64_t duration_ms) {
  const std::string_view trimmed = text::trim_white_space(latest_text);
  const std::size_t needed = duration_ms <= 4000 ? 2 : 6;
  if (char_count(trimmed) < needed) return std::nullopt;
  return std::string(trimmed);
}

bool fast_fails_as_no_speech(std::uint64_t duration_ms, float speech_ratio) {
  return (duration_ms <= 1599 && speech_ratio <= 0.2f) || (duration_ms <= 3000 && speech_ratio <= 0.12f);
}

}  // namespace orlix::dictation
