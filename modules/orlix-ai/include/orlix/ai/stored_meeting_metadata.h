// A meeting summary as the UI sends it back for saving: action items and task proposals with camel-case keys,
// priorities as free text (not matched against any list). Read from the already parsed command argument; what
// is read is written back with the same keys and read again unchanged. Every key may be missing (false, empty,
// absent); a null is refused where the value is not optional.
//   Result<StoredMeetingMetadata> m = ai::read_stored_meeting_metadata(args["metadata"]);
//   std::string stored = json::to_text(*m);   // the 14 keys, explicitCapture first, absent values as null
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"
#include "orlix/json/value.h"

namespace orlix::ai {

// Named MeetingActionItem in error texts, like the summary's item: they hold the same facts in two key styles.
struct StoredMeetingActionItem {
  std::string owner;
  std::string task;
  std::optional<std::string> due_date;
  std::string priority;
};

struct MeetingTaskProposal {
  std::string text;
  std::optional<std::string> due_date;
  std::string priority;
  std::optional<std::string> assignee;
  std::optional<float> confidence;
};

// Members in the order callers fill them; the keys are written in the order of Record<> below.
struct StoredMeetingMetadata {
  std::vector<StoredMeetingActionItem> action_items;
  std::vector<MeetingTaskProposal> task_proposals;
  bool explicit_capture = false;
  std::vector<std::string> participants;
  std::vector<std::string> key_points;
  std::vector<std::string> decisions;
  std::optional<std::string> project_hint;
  std::optional<std::string> next_meeting;
  std::string sentiment;  // as the summary gave it ("positive", ...), not checked
  std::vector<std::string> topics;
  std::optional<std::string> pipeline_version;
  std::optional<std::string> processing_started_at;
  std::optional<std::string> processing_completed_at;
  std::optional<std::uint64_t> processing_duration_ms;
};

// Reads the metadata argument of a meeting being saved; fails with the first reading failure (no position).
Result<StoredMeetingMetadata> read_stored_meeting_metadata(const json::Value& value);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::StoredMeetingActionItem> {
  using T = ai::StoredMeetingActionItem;
  static constexpr std::string_view name = "MeetingActionItem";
  static constexpr auto fields = std::tuple{
      required("owner", &T::owner),
      required("task", &T::task),
      optional("dueDate", &T::due_date),
      required("priority", &T::priority),
  };
};

template <>
struct Record<ai::MeetingTaskProposal> {
  using T = ai::MeetingTaskProposal;
  static constexpr std::string_view name = "MeetingTaskProposal";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("dueDate", &T::due_date),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
      optional("confidence", &T::confidence),
  };
};

template <>
struct Record<ai::StoredMeetingMetadata> {
  using T = ai::StoredMeetingMetadata;
  static constexpr std::string_view name = "StoredMeetingMetadata";
  static constexpr auto fields = std::tuple{
      defaulted("explicitCapture", &T::explicit_capture),
      defaulted("participants", &T::participants),
      defaulted("keyPoints", &T::key_points),
      defaulted("decisions", &T::decisions),
      defaulted("actionItems", &T::action_items),
      defaulted("taskProposals", &T::task_proposals),
      defaulted("projectHint", &T::project_hint),
      defaulted("nextMeeting", &T::next_meeting),
      defaulted("sentiment", &T::sentiment),
      defaulted("topics", &T::topics),
      defaulted("pipelineVersion", &T::pipeline_version),
      defaulted("processingStartedAt", &T::processing_started_at),
      defaulted("processingCompletedAt", &T::processing_completed_at),
      defaulted("processingDurationMs", &T::processing_duration_ms),
  };
};

}  // namespace orlix::json
