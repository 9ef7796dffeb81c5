/*
 * Builds a meeting summary from the transcript alone, taking title and summary from its opening
 * characters and leaving the fields it does not set at their defaults.
 */
#include "orlix/ai/meeting_summary_fallback.h"

#include "text_prefix.h"

namespace orlix::ai {
namespace {

constexpr std::size_t kTitleChars = 60;
constexpr std::size_t kSummaryChars = 500;

}  // namespace

MeetingSummaryResult meeting_summary_fallback(std::string_view raw_transcript) {
  MeetingSummaryResult result;
  result.title = std::string(first_chars(first_line(raw_transcript), kTitleChars));
  // An empty transcript ends up here.
  if (result.title.empty()) result.title = "Meeting Recording";
  result.summary = std::string(first_chars(raw_transcript, kSummaryChars));
  result.sentiment = MeetingSentiment::Neutral;
  return result;
}

}  // namespace orlix::ai
