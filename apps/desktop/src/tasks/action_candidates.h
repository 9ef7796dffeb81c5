// What the cloud planner may act on: the account's tasks, most recent workout sets and projects, as the JSON
// text sent to the backend and as the candidate maps every proposal is checked against. Bounded in count and
// in characters of JSON (tasks 120 / 18,000, sets 60 / 8,000, projects 60 / 3,000), so the request stays small
// whatever the account holds. Reads only; blocks on the database: call from the blocking pool.
//   auto candidates = build_action_candidates(conn, clock, scope);   // candidates->text, candidates->maps
#pragma once

#include <string>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "tasks/action_validation.h"
#include "tasks/task_failure.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {

struct ActionCandidates {
  // {"projects":[{"id","name"}],"recentWorkoutSets":[{"date","exercise","id","reps","weightKg"}],
  //  "tasks":[{"dueDate","id","priority","projectId","status","title"}]}, keys in byte order.
  std::string text;
  ActionCandidateMaps maps;
};

// The label a task action shows: the first 160 characters of the task's title.
std::string task_target_label(const task::Model& task);

// Fails with the first failed read's text: the task error's, the fitness error's or the shared error's.
TaskRoomResult<ActionCandidates> build_action_candidates(db::Connection& conn, const time::Clock& clock,
                                                         const TaskScope& scope);

}  // namespace orlix::tasks
