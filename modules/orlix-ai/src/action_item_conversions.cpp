/*
 * Copies action items into the record shapes that other parts of the program store or propose. The
 * conversions share one pattern: keep the input order, copy the fields by position and turn the
 * priority enum into its text name. The cloud conversion alone filters its input.
 */
#include "orlix/ai/action_item_conversions.h"

#include <string>

#include "orlix/core/white_space.h"

namespace orlix::ai {
namespace {

std::string priority_name(ActionItemPriority p) { return std::string(json::enum_name(p)); }

}  // namespace

std::vector<TaskProposal> action_items_to_task_proposals(const std::vector<ActionItem>& items) {
  std::vector<TaskProposal> out;
  out.reserve(items.size());
  for (const ActionItem& item : items) {
    // An action item has nothing to give for the last field, so it stays unset.
    out.push_back({item.text, item.due_date, priority_name(item.priority), item.assignee, std::nullopt});
  }
  return out;
}

std::vector<NoteActionItem> action_items_to_note_action_items(const std::vector<ActionItem>& items) {
  std::vector<NoteActionItem> out;
  out.reserve(items.size());
  for (const ActionItem& item : items) {
    out.push_back({item.text, item.due_date, priority_name(item.priority), item.assignee});
  }
  return out;
}

std::vector<StoredMeetingActionItem> action_items_to_meeting_action_items(const std::vector<MeetingActionItem>& items) {
  std::vector<StoredMeetingActionItem> out;
  out.reserve(items.size());
  for (const MeetingActionItem& item : items) {
    out.push_back({item.owner, item.task, item.due_date, priority_name(item.priority)});
  }
  return out;
}

std::vector<ExtractedTaskProposal> cloud_tasks_to_proposals(const std::vector<ActionItem>& items) {
  std::vector<ExtractedTaskProposal> out;
  for (const ActionItem& item : items) {
    // Items with only white space as text are dropped, so the result can be shorter than the
    // input. Kept text is copied untrimmed: " call Ana " keeps its blanks.
    if (text::trim_white_space(item.text).empty()) continue;
    out.push_back({item.text, item.assignee, item.due_date, priority_name(item.priority), kCloudTaskConfidence,
                   std::string(kCloudTaskSource)});
  }
  return out;
}

}  // namespace orlix::ai
