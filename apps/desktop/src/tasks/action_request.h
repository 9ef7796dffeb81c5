// What a spoken or typed change request permits, read from its own words in French or English, so that the
// cloud planner's proposals are held to what the user actually asked for. Pure text rules over fixed word lists:
// no database, no network, no state; safe on any thread.
//   const auto capability = ActionRequestCapability::from_request("Marque la tâche Rapport comme terminée");
//   capability.allows("complete_task");   // true
//   is_delete_all_open_tasks_request("Supprime toutes mes tâches ouvertes");   // true: planned locally
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/tasks/task.h"

namespace orlix::tasks {

// Lower-cased, contractions expanded ("don't" -> "do not", "n'" -> "ne "), French accents folded, and cut into
// its runs of letters and digits joined by single spaces: "L'action est terminée !" -> "l action est terminee".
std::string normalize_action_text(std::string_view text);

// Whether the request begins with one of `verbs`: the first word found in the list is among the first nine and
// only lead-in words ("je", "please", "orlix", ...) come before it, and no word negates ("ne", "not") or makes
// the request hypothetical ("imagine", "example").
bool is_direct_action_request(std::string_view request, std::span<const std::string_view> verbs);

// A direct request with a delete verb that names a task.
bool is_task_delete_request(std::string_view request);

// A direct request to delete every open task and nothing else: only words of that request, a word for "all",
// one for "open", no digit and no exception ("sauf", "except", a project).
bool is_delete_all_open_tasks_request(std::string_view request);

struct ActionRequestCapability {
  std::vector<TaskStatus> statuses;      // named, in the order pending, in progress, done, cancelled
  std::vector<TaskPriority> priorities;  // named, in the order high, medium, low
  std::string normalized_request;
  std::vector<double> numbers;  // every finite number of the raw request, in order
  bool complete = false;
  bool reopen = false;
  bool delete_ = false;
  bool title_change = false;
  bool due_date_change = false;
  bool project_change = false;
  bool weight_change = false;
  bool reps_change = false;

  static ActionRequestCapability from_request(std::string_view request);

  // Whether an action of `kind` ("complete_task", "update_task", ...) answers the request; never for an
  // unknown kind.
  bool allows(std::string_view kind) const;

  // Whether the request asks for a new title and writes this one: its normalized text is part of the
  // normalized request (a title of punctuation alone passes); never for a blank title.
  bool allows_title(std::string_view title) const;
};

}  // namespace orlix::tasks
