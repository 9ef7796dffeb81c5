// The post-meeting debrief in its shapes: the language model's debrief answer (`DebriefResult` with its
// `DebriefActionItem`s, snake-case keys, every key optional), its camel-case form given to the UI and merged into
// a note's metadata (debrief_result_to_json, merge_debrief_into_metadata), and the debrief block as the note
// metadata record reads it (`DebriefMeta`, its actions read as task proposals). A key in the other shape's style
// is unknown and skipped, so a stored `due_date` or an answered `dueDate` leaves the due date empty. Every list
// of `DebriefMeta` is required; an empty list is fine.
//   auto debrief = json::from_text<DebriefResult>(answer);
//   std::string metadata = merge_debrief_into_metadata(note.metadata, *debrief);
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/ai/task_proposal.h"
#include "orlix/json/record.h"

namespace orlix::ai {

struct DebriefActionItem {
  std::string text;
  std::optional<std::string> assignee;
  std::optional<std::string> due_date;  // as the model wrote it
};

// What the model made of the debrief: missing lists are empty, a missing hint is none.
struct DebriefResult {
  std::vector<std::string> changes;
  std::vector<DebriefActionItem> actions;
  std::vector<std::string> risks;
  std::optional<std::string> project_hint;
};

// {"changes":[...],"actions":[{"text","assignee","dueDate"}...],"risks":[...],"projectHint":...}, in this key
// order, absent values as null.
std::string debrief_result_to_json(const DebriefResult& debrief);

// The note metadata text with `debrief` merged in. Absent or unreadable metadata counts as an empty object; a
// key repeated in the stored object keeps its last value. Into an object: "debrief" is set (replacing an earlier
// one) in the form `DebriefMeta` reads, its actions as task proposals; "projectHint" is set to the hint only when
// it is absent or not a text (an empty text stays); and when the debrief has actions, "taskProposals" is set to
// one proposal per action only when it is absent, not an array or empty. Proposals carry the action's "text",
// "assignee" and "dueDate", "priority" "medium" (the reader requires a text) and "confidence" null. The object is
// written compact with its keys in ascending order. Metadata that is valid JSON but no object is returned as it
// was stored.
std::string merge_debrief_into_metadata(const std::optional<std::string>& metadata, const DebriefResult& debrief);

struct DebriefMeta {
  std::vector<std::string> changes;
  std::vector<TaskProposal> actions;
  std::vector<std::string> risks;
  std::optional<std::string> project_hint;  // the project the meeting seems to belong to
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::DebriefActionItem> {
  using T = ai::DebriefActionItem;
  static constexpr std::string_view name = "DebriefActionItem";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("assignee", &T::assignee),
      optional("due_date", &T::due_date),
  };
};

template <>
struct Record<ai::DebriefResult> {
  using T = ai::DebriefResult;
  static constexpr std::string_view name = "DebriefResult";
  static constexpr auto fields = std::tuple{
      defaulted("changes", &T::changes),
      defaulted("actions", &T::actions),
      defaulted("risks", &T::risks),
      optional("project_hint", &T::project_hint),
  };
};

template <>
struct Record<ai::DebriefMeta> {
  using T = ai::DebriefMeta;
  static constexpr std::string_view name = "DebriefMeta";
  static constexpr auto fields = std::tuple{
      required("changes", &T::changes),
      required("actions", &T::actions),
      required("risks", &T::risks),
      optional("projectHint", &T::project_hint),
  };
};

}  // namespace orlix::json
