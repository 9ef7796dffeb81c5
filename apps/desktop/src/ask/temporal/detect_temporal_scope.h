// The period a French or English question names ("avant-hier", "this week", "le 12 mars", "in may"), as a window
// of the user's local calendar around a reference instant.
//   detect_temporal_scope("Qu'ai-je fait hier ?", now) -> {"yesterday", yesterday 00:00, yesterday 23:59:59}
// Phrase families are tried in a fixed order (the day before yesterday, yesterday, today, this week, last week,
// the last seven days, the last few days, this month, a month name, an article and a day number); the first
// family found decides, even when a later one also occurs. No scope when none is found, or when the window the
// family names cannot be formed (a date that does not exist, a local midnight the clocks skipped).
// Safe from any thread that does not change TZ meanwhile.
#pragma once

#include <optional>
#include <string_view>

#include "ask/temporal/temporal_scope.h"
#include "orlix/core/timestamp.h"

namespace orlix::ask::temporal {

std::optional<TemporalScope> detect_temporal_scope(std::string_view text, time::Timestamp reference);

}  // namespace orlix::ask::temporal
