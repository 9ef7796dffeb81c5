// The minimal meeting summary built locally when the language model's summary cannot be had: the first line
// of the raw transcript as title (at most 60 characters, "Meeting Recording" when empty), its first 500
// characters as summary, neutral sentiment and nothing else.
//   MeetingSummaryResult s = meeting_summary_fallback("Budget review\r\nAlice: ...");   // title "Budget review"
// Pure function; safe on any thread.
#pragma once

#include <string_view>

#include "orlix/ai/meeting_summary_result.h"

namespace orlix::ai {

MeetingSummaryResult meeting_summary_fallback(std::string_view raw_transcript);

}  // namespace orlix::ai
