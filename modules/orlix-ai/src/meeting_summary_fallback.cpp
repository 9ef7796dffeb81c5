#include "orlix/ai/meeting_summary_fallback.h"

#include "orlix/core/utf8.h"

namespace orlix::ai {
namespace {

constexpr std::size_t kTitleChars = 60;
constexpr std::size_t kSummaryChars = 500;

// The first `count` characters of `text`.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) text::utf8::next(text, pos);
  return text.substr(0, pos);
}

}  // namespace

MeetingSummaryResult meeting_summary_fallback(std::string_view raw_transcript) {
  std::string_view first_line = raw_transcript.substr(0, raw_transcript.find('\n'));
  if (first_line.size() < raw_transcript.size() && first_line.ends_with('\r')) first_line.remove_suffix(1);
  MeetingSummaryResult result;
  result.title = std::string(first_chars(first_line, kTitleChars));
  if (result.title.empty()) result.title = "Meeting Recording";
  result.summary = std::string(first_chars(raw_transcript, kSummaryChars));
  result.sentiment = MeetingSentiment::Neutral;
  return result;
}

}  // namespace orlix::ai
