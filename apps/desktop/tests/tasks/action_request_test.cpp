// The request rules of the action planner: normalization, direct requests, the capability a request grants,
// the numbers it writes, and the delete-all request that is planned locally.
#include "tasks/action_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlix::tasks {
namespace {

TEST(ActionRequest, Normalization) {
  // Accents go from é, à and â, but ç and œ stay. Both apostrophe forms count: "Don’t" opens into
  // "do not", "n'" into "ne", while "l'" just splits off its letter. Punctuation turns into single
  // spaces, so "82,5" becomes "82 5" and decimals can no longer be read from the normalized text.
  const std::pair<const char*, const char*> cases[] = {
      {"Marque la tâche Rapport comme TERMINÉE !", "marque la tache rapport comme terminee"},
      {"Don\u2019t complete it", "do not complete it"},
      {"dont", "do not"},
      {"I can't, you cannot", "i can not you can not"},
      {"n'efface pas l'action", "ne efface pas l action"},
      {"Ça, l’œuvre — déjà là", "ça l œuvre deja la"},
      {"  ...!!!  ", ""},
      {"", ""},
      {"82,5 kg", "82 5 kg"},
  };
  for (const auto& [text, expect] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(normalize_action_text(text), expect);
  }
}

TEST(ActionRequest, DirectRequestsAndDeletes) {
  // A delete needs a verb among the first nine words, a task word, and a phrasing that asks for it
  // directly; negated, imagined or relative clauses do not count.
  const std::pair<const char*, bool> deletes[] = {
      {"Orlix, peux tu supprimer la tâche Rapport", true},
      {"please delete the report task", true},
      {"la tâche que je veux supprimer", false},  // "la" before the verb
      {"ne supprime pas la tâche", false},
      {"imagine que je supprime la tâche", false},
      {"supprime le rapport", false},  // no task word
      {"please please please please please please please please please delete task", false},  // tenth word
      {"please please please please please please please please delete task", true},           // ninth word
  };
  for (const auto& [text, expect] : deletes) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_task_delete_request(text), expect);
  }
  // Stricter than the single delete, as a match is planned without the backend. "All" and "open"
  // must both be present, and one word outside the known ones, be it "sauf", a number or "now", is
  // enough to turn the request down.
  const std::pair<const char*, bool> delete_all[] = {
      {"Supprime toutes mes tâches ouvertes", true},
      {"please delete all my open tasks", true},
      {"supprime toutes mes tâches en cours", true},
      {"supprime toutes mes tâches ouvertes sauf le projet X", false},
      {"delete all my tasks", false},
      {"delete my 3 open tasks", false},
      {"delete all open tasks now", false},  // "now" is outside the request's words
      {"don't delete all my open tasks", false},
  };
  for (const auto& [text, expect] : delete_all) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_delete_all_open_tasks_request(text), expect);
  }
}

TEST(ActionRequest, Capability) {
  struct Case {
    const char* request;
    std::vector<std::string> allowed;  // of the five kinds, in this order
    // The empty defaults let a row that expects no status or priority leave them out.
    std::vector<TaskStatus> statuses = {};
    std::vector<TaskPriority> priorities = {};
  };
  // Changing a field needs both the field and a value: "set the priority" grants nothing, "Mets la
  // priorité haute" grants High. Statuses are filled for requests that set the status field, so
  // "mark the report task as pending" is a reopen with an empty list. A statement such as "the
  // weight was 82,5 kg" grants nothing.
  const Case cases[] = {
      {"Marque la tâche Rapport comme terminée", {"complete_task"}},
      {"Don't complete the report task", {}},
      {"mark the call Ana task as done", {"complete_task"}},
      {"mark the report task as pending", {"reopen_task"}, {}},
      {"Rouvre la tâche Rapport", {"reopen_task"}},
      {"Tu peux renommer la tâche en Budget 2025", {"update_task"}},
      {"Mets la priorité haute", {"update_task"}, {}, {TaskPriority::High}},
      {"mets le statut en cours", {"update_task"}, {TaskStatus::InProgress}},
      {"change the status to done or cancelled", {"update_task"}, {TaskStatus::Done, TaskStatus::Cancelled}},
      {"set the priority", {}},
      {"move the report task to project Apollo", {"update_task"}},
      {"change the deadline to friday", {"update_task"}},
      {"Change weight to 82,5 kg", {"update_workout_set"}},
      {"set reps to 10 on the last set", {"update_workout_set"}},
      {"the weight was 82,5 kg", {}},
      {"please please please please please please please please please complete it", {}},
      {"", {}},
      {"!!!", {}},
      {"delete the report task", {"delete_task"}},
  };
  // The order matters, because the granted kinds are collected in it and compared as a list.
  const char* kinds[] = {"complete_task", "reopen_task", "delete_task", "update_task", "update_workout_set"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto capability = ActionRequestCapability::from_request(c.request);
    std::vector<std::string> allowed;
    for (const char* kind : kinds) {
      if (capability.allows(kind)) allowed.emplace_back(kind);
    }
    EXPECT_EQ(allowed, c.allowed);
    EXPECT_EQ(capability.statuses, c.statuses);
    EXPECT_EQ(capability.priorities, c.priorities);
    // A kind outside the five is refused whatever the request grants.
    EXPECT_FALSE(capability.allows("archive_task"));
  }
  // Marking a task as done must not open the way to renaming it, and likewise a weight request
  // below leaves the reps closed.
  const auto marked = ActionRequestCapability::from_request("Marque la tâche Rapport comme terminée");
  EXPECT_FALSE(marked.title_change);
  const auto weight = ActionRequestCapability::from_request("Change weight to 82,5 kg");
  EXPECT_TRUE(weight.weight_change);
  EXPECT_FALSE(weight.reps_change);
  EXPECT_EQ(weight.normalized_request, "change weight to 82 5 kg");
}

TEST(ActionRequest, TitlesAndNumbers) {
  const auto rename = ActionRequestCapability::from_request("Tu peux renommer la tâche en Budget 2025");
  EXPECT_TRUE(rename.title_change);
  // Digits inside a title are picked up too; the list does not tell a name from a quantity.
  EXPECT_EQ(rename.numbers, std::vector<double>{2025});
  EXPECT_TRUE(rename.allows_title("Budget 2025"));
  // Titles are compared in normalized form, so case and outer spaces do not matter, but the words
  // must occur in the request.
  EXPECT_TRUE(rename.allows_title("  budget 2025 "));
  EXPECT_FALSE(rename.allows_title("Budget 2026"));
  EXPECT_TRUE(rename.allows_title("!!!")) << "nothing to compare once normalized";
  EXPECT_FALSE(rename.allows_title("   "));
  // The word does occur in the request, but the request asks for no title change, and that alone
  // refuses it.
  EXPECT_FALSE(ActionRequestCapability::from_request("complete the budget task").allows_title("budget"));

  // Read from the text before normalization: a comma or dot between digits is a decimal mark, one
  // at the end is dropped. With two marks, as in "1.000,5", the number is left out and not
  // guessed.
  const std::pair<const char*, std::vector<double>> numbers[] = {
      {"12,5 kg", {12.5}}, {"3.", {3}}, {"1.000,5", {}}, {"5 sets of 8, then 10", {5, 8, 10}}, {"...", {}},
  };
  for (const auto& [text, expect] : numbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ActionRequestCapability::from_request(text).numbers, expect);
  }
}

}  // namespace
}  // namespace orlix::tasks
