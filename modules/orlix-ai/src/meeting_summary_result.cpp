/*
 * Turns the JSON text of a meeting summary reply into a typed result or error.
 */
#include "orlix/ai/meeting_summary_result.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<MeetingSummaryResult> read_meeting_summary_result(std::string_view text) {
  return json::from_text<MeetingSummaryResult>(text);
}

}  // namespace orlix::ai
