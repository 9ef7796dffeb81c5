// The language model's action items turned into the forms that are stored on notes and meetings or proposed to
// the user. Every conversion keeps the items' order and writes the priority as "high", "medium" or "low".
//   meta.task_proposals = ai::action_items_to_task_proposals(extraction.action_items);
#pragma once

#include <tuple>
#include <utility>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/ai/meeting_summary_result.h"
#include "orlix/ai/note_action_item.h"
#include "orlix/ai/stored_meeting_metadata.h"
#include "orlix/ai/task_proposal.h"
#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

// A task proposed by the task extraction command, as the UI receives it.
struct ExtractedTaskProposal {
  std::string text;
  std::optional<std::string> assignee;
  std::optional<std::string> due_date;
  std::string priority;
  float confidence = 0;
  std::string source;  // which extraction proposed it
};

// The source and confidence of every proposal made from the cloud task extraction.
inline constexpr std::string_view kCloudTaskSource = "cloud-task-voice";
inline constexpr float kCloudTaskConfidence = 0.88F;

// One proposal per item, texts copied as they are, no confidence.
std::vector<TaskProposal> action_items_to_task_proposals(const std::vector<ActionItem>& items);
std::vector<NoteActionItem> action_items_to_note_action_items(const std::vector<ActionItem>& items);
// The meeting summary's items in the stored (camel-case) form.
std::vector<StoredMeetingActionItem> action_items_to_meeting_action_items(const std::vector<MeetingActionItem>& items);

// The cloud extraction's items as proposals of source kCloudTaskSource and confidence kCloudTaskConfidence.
// An item whose text is only white space is dropped; other texts are kept untrimmed.
std::vector<ExtractedTaskProposal> cloud_tasks_to_proposals(const std::vector<ActionItem>& items);

// The detection's result when it succeeded, else the fallback (the error is dropped): list and project
// operations fall back to what the local heuristics found.
template <class T>
T result_or_fallback(Result<T> detected, T fallback) {
  if (!detected) return fallback;
  return std::move(*detected);
}

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::ExtractedTaskProposal> {
  using T = ai::ExtractedTaskProposal;
  static constexpr std::string_view name = "ExtractedTaskProposal";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("assignee", &T::assignee),
      optional("dueDate", &T::due_date),
      required("priority", &T::priority),
      required("confidence", &T::confidence),
      required("source", &T::source),
  };
};

}  // namespace orlix::json
