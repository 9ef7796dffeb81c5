// A meeting summary as the language model answers it. Texts are free text (dates included); the owner of every
// action item is required, so an item written without one fails the whole summary.
//   Result<MeetingSummaryResult> r = ai::read_meeting_summary_result(answer_text);
// The form the UI sends back for saving (camel-case keys, free-text priority) is StoredMeetingMetadata.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

enum class MeetingSentiment { Positive, Neutral, Negative, Mixed };

// The fields in the order the answer's array form lists them.
struct MeetingActionItem {
  std::string task;
  std::string owner;
  std::optional<std::string> due_date;
  ActionItemPriority priority = ActionItemPriority::Medium;
};

// The fields in the order the answer's array form lists them, the order the prompt's schema shows.
struct MeetingSummaryResult {
  std::string title;
  std::optional<std::string> date;
  std::optional<std::uint32_t> duration_minutes;
  std::vector<std::string> participants;
  std::string summary;
  std::vector<std::string> key_points;
  std::vector<std::string> decisions;
  std::vector<MeetingActionItem> action_items;
  std::optional<std::string> next_meeting;
  MeetingSentiment sentiment = MeetingSentiment::Neutral;
  std::vector<std::string> topics;
};

// Reads the language model's summary answer (one JSON text); fails with the first reading failure.
Result<MeetingSummaryResult> read_meeting_summary_result(std::string_view text);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::MeetingSentiment> {
  static constexpr std::string_view names[] = {"positive", "neutral", "negative", "mixed"};
};

template <>
struct Record<ai::MeetingActionItem> {
  using T = ai::MeetingActionItem;
  static constexpr std::string_view name = "MeetingActionItem";
  static constexpr auto fields = std::tuple{
      required("task", &T::task),
      required("owner", &T::owner),
      optional("due_date", &T::due_date),
      required("priority", &T::priority),
  };
};

template <>
struct Record<ai::MeetingSummaryResult> {
  using T = ai::MeetingSummaryResult;
  static constexpr std::string_view name = "MeetingSummaryResult";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      optional("date", &T::date),
      optional("duration_minutes", &T::duration_minutes),
      required("participants", &T::participants),
      required("summary", &T::summary),
      required("key_points", &T::key_points),
      required("decisions", &T::decisions),
      required("action_items", &T::action_items),
      optional("next_meeting", &T::next_meeting),
      required("sentiment", &T::sentiment),
      required("topics", &T::topics),
  };
};

}  // namespace orlix::json
