#include "orlix/ai/debrief.h"

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::ai {
namespace {

json::Value task_proposals_of(const std::vector<DebriefActionItem>& actions) {
  json::Value proposals = json::Value::array();
  for (const auto& action : actions) {
    proposals.push_back({{"text", action.text},
                         {"assignee", action.assignee ? json::Value(*action.assignee) : json::Value(nullptr)},
                         {"dueDate", action.due_date ? json::Value(*action.due_date) : json::Value(nullptr)},
                         {"priority", nullptr},
                         {"confidence", nullptr}});
  }
  return proposals;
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
  auto written = json::parse_value(debrief_result_to_json(debrief));
  object["debrief"] = written ? std::move(*written) : json::Value::object();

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
