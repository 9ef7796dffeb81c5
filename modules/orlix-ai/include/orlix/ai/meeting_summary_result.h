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

struct MeetingActionItem {
  std::string owner;
  std::string task;
  std::optional<std::string> due_date;
  ActionItemPriority priority = ActionItemPriority::Medium;
};

struct MeetingSummaryResult {
  std::string title;
  std::vector<std::string> topics;
  std::optional<std::string> date;
  std::vector<std::string> key_points;
  std::vector<std::string> participants;
  std::vector<std::string> decisions;
  std::string summary;
  std::optional<std::uint32_t> duration_minutes;
  std::vector<MeetingActionItem> action_items;
  MeetingSentiment sentiment = MeetingSentiment::Neutral;
  std::optional<std::string> next_meeting;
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
      required("owner", &T::owner),
      required("task", &T::task),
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
      required("topics", &T::topics),
      optional("date", &T::date),
      required("key_points", &T::key_points),
      required("participants", &T::participants),
      required("decisions", &T::decisions),
      required("summary", &T::summary),
      optional("duration_minutes", &T::duration_minutes),
      required("action_items", &T::action_items),
      required("sentiment", &T::sentiment),
      optional("next_meeting", &T::next_meeting),
  };
};

}  // namespace orlix::json
