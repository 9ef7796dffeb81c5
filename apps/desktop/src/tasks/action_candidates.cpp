/*
 * Turns three database reads, of tasks, workout sets and projects, into one JSON text and, in step
 * with it, the maps that proposals are later checked against. Each reader offers a row to a
 * BudgetedArray first and records it in the maps only once the array has taken it, so the maps
 * hold just the ids the text shows. The readers run one after another on the caller's connection
 * and fill the same maps by reference. The first failed read ends the build and drops what was
 * gathered.
 */
#include "tasks/action_candidates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "orlix/core/utf8.h"
#include "orlix/db/repository/projects.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/json/writer.h"
#include "orlix/tasks/repository/task_repo.h"
#include "records/record_fingerprint.h"
#include "records/task_response.h"
#include "records/text_helpers.h"

namespace orlix::tasks {
namespace {

// The row limits bound the reads and the budgets bound the JSON; whichever is reached first ends a
// list. With titles near 200 characters the task budget decides, since 120 of them would already
// need 24,000.
constexpr std::uint64_t kTaskRows = 120;
constexpr std::size_t kTaskBudget = 18000;
constexpr std::size_t kTitleChars = 200;
constexpr std::uint64_t kSessions = 5;
constexpr std::uint64_t kSetRows = 60;
constexpr std::size_t kSetBudget = 8000;
constexpr std::size_t kExerciseNameChars = 120;
constexpr std::size_t kProjects = 60;
constexpr std::size_t kProjectBudget = 3000;
constexpr std::size_t kProjectNameChars = 120;
constexpr std::size_t kLabelChars = 160;

// A failed workout read, with the fitness error's text.
TaskFailure fitness_read_failure(const fitness::FitnessError& e) {
  return TaskFailure(TaskFailureKind::Store, e);
}

// Steps through the text one code point at a time, so "é" costs one although it takes two bytes:
// budgets are in characters, not bytes.
std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) text::utf8::next(text, pos);
  return n;
}

// An array whose compact JSON stays within a number of characters: the first item that would pass it ends the
// list, and no later item is tried.
class BudgetedArray {
 public:
  explicit BudgetedArray(std::size_t budget) : budget_(budget) {}
  // Appends `item` and returns true while it fits; false from the first one that does not.
  bool add(json::Value item) {
    if (full_) return false;
    // The comma before each item but the first is paid for here and the brackets by the starting
    // value of used_, so used_ is the length of the finished text: two items of 10 characters give
    // 2 + 10 + 11 = 23.
    const std::size_t cost = code_points(json::json_value_to_string(item)) + (items_.empty() ? 0 : 1);
    if (used_ + cost > budget_) {
      // Staying full keeps the list an unbroken run from the first row; a shorter item further on
      // can't slip in after a refused one.
      full_ = true;
      return false;
    }
    used_ += cost;
    items_.push_back(std::move(item));
    return true;
  }
  // Moves the array out, so call it once, after the last add.
  json::Value take() { return std::move(items_); }

 private:
  std::size_t budget_;
  std::size_t used_ = 2;  // the brackets
  bool full_ = false;
  json::Value items_ = json::Value::array();
};

// An absent value becomes null, so its key is still present in the item.
json::Value optional_number(const auto& value) { return value ? json::Value(*value) : json::Value(nullptr); }

// JSON can't write NaN or infinity, so such a weight is sent as null, like an absent one.
json::Value weight_value(std::optional<float> weight) {
  if (!weight || !std::isfinite(*weight)) return nullptr;
  return static_cast<double>(*weight);
}

// Rounds down to the day, which keeps a time before 1970 on its own date where truncation would
// move it to the next.
std::string utc_date(time::Timestamp ts) {
  return time::format_date(time::Date(std::chrono::floor<std::chrono::days>(ts)));
}

// "dd/mm" of the UTC day.
std::string utc_day_month(time::Timestamp ts) {
  const time::Date d(std::chrono::floor<std::chrono::days>(ts));
  return fmt::format("{:02}/{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}

TaskRoomResult<json::Value> task_items(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                       ActionCandidateMaps& maps) {
  const TaskQuery mine{.user_id = scope.user_id, .owner_key = scope.owner_key};
  auto page = TaskRepository(clock).list_page(conn, mine, 0, kTaskRows);
  if (!page) return task_failure(page.error());
  BudgetedArray items(kTaskBudget);
  for (auto& row : page->rows) {
    json::Value item = {{"id", row.id},
                        {"status", records::task_reply_text(row.status)},
                        {"priority", records::task_reply_text(row.priority)},
                        {"dueDate", row.due_date ? json::Value(time::format_date(*row.due_date)) : json::Value()},
                        {"projectId", optional_number(row.project_id)},
                        {"title", records::leading_chars(row.title, kTitleChars)}};
    if (!items.add(std::move(item))) break;
    // The fingerprint and label come from the same row as the JSON, so all of them describe one
    // state of the task.
    maps.tasks.insert_or_assign(row.id, TaskCandidate{.row = row,
                                                      .target_label = task_target_label(row),
                                                      .record_fingerprint = records::task_fingerprint(row)});
  }
  return items.take();
}

// Each read feeds the next: the sessions give the ids to read sets for, and the sets give the ids
// to read exercise names for.
TaskRoomResult<json::Value> set_items(db::Connection& conn, const TaskScope& scope, ActionCandidateMaps& maps) {
  auto sessions = fitness::workout_repo::list_sessions(conn, scope.user_id, scope.owner_key, kSessions);
  if (!sessions) return fitness_read_failure(sessions.error());
  std::vector<std::int64_t> session_ids;
  for (const auto& s : *sessions) session_ids.push_back(s.id);
  auto sets =
      fitness::workout_repo::list_sets_for_sessions(conn, scope.user_id, scope.owner_key, session_ids, kSetRows);
  if (!sets) return fitness_read_failure(sets.error());
  std::vector<std::int64_t> exercise_ids;
  for (const auto& set : *sets) exercise_ids.push_back(set.exercise_id);
  // Sorting must come first because std::unique drops only neighbouring repeats: 7, 3, 7 becomes
  // 3, 7.
  std::sort(exercise_ids.begin(), exercise_ids.end());
  exercise_ids.erase(std::unique(exercise_ids.begin(), exercise_ids.end()), exercise_ids.end());
  auto exercises = fitness::exercise_repo::list_by_ids(conn, exercise_ids, scope.user_id, scope.owner_key);
  if (!exercises) return fitness_read_failure(exercises.error());

  BudgetedArray items(kSetBudget);
  for (const auto& set : *sets) {
    const auto exercise = std::find_if(exercises->begin(), exercises->end(),
                                       [&set](const auto& e) { return e.id == set.exercise_id; });
    // A set whose exercise the lookup did not return is still listed, under a name made from the
    // id such as "exercise #12".
    const std::string name = exercise != exercises->end()
                                 ? records::leading_chars(exercise->name, kExerciseNameChars)
                                 : fmt::format("exercise #{}", set.exercise_id);
    json::Value item = {{"id", set.id},
                        {"exercise", name},
                        {"reps", optional_number(set.reps)},
                        {"weightKg", weight_value(set.weight_kg)},
                        {"date", utc_date(set.created_at)}};
    if (!items.add(std::move(item))) break;
    // The label reads like "Squat · 05/03". The map keeps the weight as it was read, even where
    // the JSON shows null for it.
    maps.sets.insert_or_assign(set.id,
                               WorkoutSetCandidate{.target_label = name + " · " + utc_day_month(set.created_at),
                                                   .record_fingerprint = records::workout_set_fingerprint(set),
                                                   .reps = set.reps,
                                                   .weight_kg = set.weight_kg});
  }
  return items.take();
}

TaskRoomResult<json::Value> project_items(db::Connection& conn, const time::Clock& clock, const TaskScope& scope,
                                          ActionCandidateMaps& maps) {
  auto projects = db::ProjectRepository(clock).list(conn, scope.user_id, scope.owner_key);
  if (!projects) return store_failure(projects.error());
  BudgetedArray items(kProjectBudget);
  // The list call takes no limit, so the count is applied here: the 61st project is neither shown
  // nor entered in the maps.
  for (std::size_t i = 0; i < projects->size() && i < kProjects; ++i) {
    const auto& project = (*projects)[i];
    if (!items.add({{"id", project.id}, {"name", records::leading_chars(project.name, kProjectNameChars)}})) break;
    maps.projects.insert(project.id);
  }
  return items.take();
}

}  // namespace

std::string task_target_label(const task::Model& task) { return records::leading_chars(task.title, kLabelChars); }

TaskRoomResult<ActionCandidates> build_action_candidates(db::Connection& conn, const time::Clock& clock,
                                                         const TaskScope& scope) {
  ActionCandidates candidates;
  auto tasks = task_items(conn, clock, scope, candidates.maps);
  if (!tasks) return tasks.error();
  auto sets = set_items(conn, scope, candidates.maps);
  if (!sets) return sets.error();
  auto projects = project_items(conn, clock, scope, candidates.maps);
  if (!projects) return projects.error();
  const json::Value object = {{"projects", std::move(*projects)},
                              {"recentWorkoutSets", std::move(*sets)},
                              {"tasks", std::move(*tasks)}};
  // The outer keys and braces are outside the budgets, so the text can run slightly past their sum
  // of 29,000 characters.
  candidates.text = json::json_value_to_string(object);
  return candidates;
}

}  // namespace orlix::tasks
