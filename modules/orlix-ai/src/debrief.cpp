#include "orlix/ai/debrief.h"

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::ai {
namespace {

// The metadata reader requires a text priority in every task proposal, the debrief's actions included, and one
// unreadable proposal makes the whole metadata unreadable; the debrief has none, so the proposals take the
// extraction's default.
constexpr std::string_view kProposalPriority = "medium";

json::Value task_proposals_of(const std::vector<DebriefActionItem>& actions) {
  json::Value proposals = json::Value::array();
  for (const auto& action : actions) {
    proposals.push_back({{"text", action.text},
                         {"assignee", action.assignee ? json::Value(*action.assignee) : json::Value(nullptr)},
                         {"dueDate", action.due_date ? json::Value(*action.due_date) : json::Value(nullptr)},
                         {"priority", kProposalPriority},
                         {"confidence", nullptr}});
  }
  return proposals;
}

// The debrief block as the metadata record reads it back: its actions are task proposals.
json::Value stored_debrief_of(const DebriefResult& debrief) {
  return {{"changes", debrief.changes},
          {"actions", task_proposals_of(debrief.actions)},
          {"risks", debrief.risks},
          {"projectHint", debrief.project_hint ? json::Value(*debrief.project_hint) : json::Value(nullptr)}};
}

}  // namespace

std::string debrief_result_to_json(const DebriefResult& debrief) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_string_list("changes", debrief.changes);
  std::string& actions = object.key("actions");
  actions += '[';
  for (std::size_t i = 0; i < debrief.actions.size(); ++i) {
    if (i != 0) actions += ',';
    json::ObjectWriter action(actions);
    action.field_str("text", debrief.actions[i].text);
    action.field_opt_string("assignee", debrief.actions[i].assignee);
    action.field_opt_string("dueDate", debrief.actions[i].due_date);
    action.close();
  }
  actions += ']';
  object.field_string_list("risks", debrief.risks);
  object.field_opt_string("projectHint", debrief.project_hint);
  object.close();
  return out;
}

std::string merge_debrief_into_metadata(const std::optional<std::string>& metadata, const DebriefResult& debrief) {
  json::Value object = json::Value::object();
  if (metadata) {
    // Kept-last like any generic JSON object: a writer's repeated key must not cost the note its metadata.
    if (auto parsed = json::parse_value_keeping_last(*metadata)) {
      if (!parsed->is_object()) return *metadata;
      object = std::move(*parsed);
    }
  }
  object["debrief"] = stored_debrief_of(debrief);

  if (debrief.project_hint) {
    const auto hint = object.find("projectHint");
    if (hint == object.end() || !hint->is_string()) object["projectHint"] = *debrief.project_hint;
  }
  if (!debrief.actions.empty()) {
    const auto proposals = object.find("taskProposals");
    if (proposals == object.end() || !proposals->is_array() || proposals->empty()) {
      object["taskProposals"] = task_proposals_of(debrief.actions);
    }
  }
  return json::json_value_to_string(object);
}

}  // namespace orlix::ai
